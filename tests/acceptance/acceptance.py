"""The program as its users meet it: the real build, started in a folder holding a catalogue
made by our writer, driven from outside with xdotool and read through the accessibility
tree (and screenshots for colours).

Run as
    /usr/bin/python3 acceptance.py [TestName...]
with MURVELA_PROGRAM, MURVELA_JET and MURVELA_SCHEMA in the environment (CMake sets them);
it runs itself again inside a D-Bus session of its own.
"""

import csv
import decimal
import json
import os
import struct
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pyatspi  # noqa: E402

from desktop import (Desktop, Program, centre, extents, find, find_all, make_folder,  # noqa: E402
                     remove_folder, text_of, value_of, wait_for, Timeout)

PROGRAM = os.environ.get("MURVELA_PROGRAM", "")
JET = os.environ.get("MURVELA_JET", "")
SCHEMA = os.environ.get("MURVELA_SCHEMA", "")

TITLE = "MURVELA 2.00 - Databáze organických materiálů"
QUESTION_TITLE = "Dotaz!!!"
R = pyatspi

# The catalogue of every case: name, flag (1 = contents per dry matter), moisture, organic
# matter, carbon, nitrogen, C:N, P2O5.
MATERIALS = [
    ("Pšeničná sláma", 0, 15, 80, 40, 0.5, 80, 0.2),
    ("Hnůj skotu", 1, 75, 70, 36, 2.4, 15, 1.6),
    ("Tráva", 0, 80, 18, 9, 0.45, 20, 0.15),
    ("Piliny", 0, 35, 60, 30, 0.1, 300, 0.05),
    ("Listí", 1, 50, 80, 45, 1, 45, 0.3),
]
FIELDS = ["surovina", "měřeno v sušině?", "vlhkost", "organické látky", "uhlík, C",
          "dusík, N", "C:N", "fosfor, P2O5"]


# The mixture's results, computed here from the rules of the evaluation -------------------

def single(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def evaluate(entries):
    """C:N, moisture % and P2O5 % of dry matter of [(quantity, material)], each sum stored in
    single precision after every statement, as the program must."""
    carbon = nitrogen = water = total = phosphate = dry = 0.0
    for q, m in entries:
        q = single(q)
        moisture, c, n, p = (single(v) for v in (m[2], m[4], m[5], m[7]))
        b = moisture if m[1] else 0.0
        phosphate = single(q * p / 100 * (100 - b) / 100 + phosphate)
        dry = single((100 - moisture) * q / 100 + dry)
        carbon = single(q * c * (100 - b) + carbon)
        nitrogen = single(q * n * (100 - b) + nitrogen)
        water = single(moisture / 100 * q + water)
        total = single(q + total)
    ratio = single(carbon / nitrogen)
    water = single(water / total * 100)
    phosphate = single(phosphate / dry * 100)
    return ratio, water, phosphate


def czech(value, places):
    """A number as the Czech locale writes it with a fixed count of decimals, halves away
    from zero."""
    step = decimal.Decimal(1).scaleb(-places)
    text = str(decimal.Decimal(value).quantize(step, rounding=decimal.ROUND_HALF_UP))
    return text.replace(".", ",")


# Set-up ------------------------------------------------------------------------------------

def write_catalogue(folder, rows=MATERIALS):
    path = os.path.join(folder, "org_mat.mdb")
    source = os.path.join(folder, "catalogue.csv")
    with open(source, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f)
        w.writerow(FIELDS)
        w.writerows(rows)
    subprocess.run([JET, "create", path, SCHEMA], check=True, capture_output=True)
    subprocess.run([JET, "import", path, "Tabulka1", source], check=True, capture_output=True)
    return path


def catalogue_rows(path):
    """The records of the file as mdbtools reads them: [(name, flag 1 or 0)]."""
    out = subprocess.run(["mdb-json", path, "Tabulka1"], check=True, capture_output=True,
                         text=True).stdout
    rows = [json.loads(line) for line in out.splitlines() if line.strip()]
    return [(r["surovina"], 1 if r.get("měřeno v sušině?") else 0) for r in rows]


class Session(unittest.TestCase):
    """One private desktop and one run of the program per case."""

    catalogue = True

    def setUp(self):
        for path, what in ((PROGRAM, "MURVELA_PROGRAM"), (JET, "MURVELA_JET"),
                           (SCHEMA, "MURVELA_SCHEMA")):
            if not path or not os.path.exists(path):
                self.fail(f"{what} does not name an existing file: {path!r}")
        self.folder = make_folder()
        self.addCleanup(remove_folder, self.folder)
        self.mdb = write_catalogue(self.folder) if self.catalogue else None
        self.desktop = self.enterContext(Desktop())
        self.program = self.enterContext(Program(self.desktop, PROGRAM, self.folder))
        self.addCleanup(self._keep_log_on_failure)

    def _keep_log_on_failure(self):
        outcome = getattr(self, "_outcome", None)
        if outcome is not None and not outcome.success:
            try:
                with open(os.path.join(self.folder, "program.log")) as f:
                    sys.stderr.write("--- program output ---\n" + f.read())
            except OSError:
                pass

    # The main window and its controls ---------------------------------------------------

    def main(self):
        return self.program.window(TITLE, dialogs=False)

    def origin(self):
        x, y, _, _ = extents(self.main())
        return x, y

    def control(self, name, role=None):
        return find(self.main(), name=name, role=role)

    def at_twips(self, left, top, role=R.ROLE_LABEL):
        """The control whose place in the layout is (left, top) in twips: for the result
        labels, whose accessible names are the values they show."""
        ox, oy = self.origin()
        want = (ox + round(left / 15), oy + round(top / 15))

        def near(acc):
            x, y, _, _ = extents(acc)
            return abs(x - want[0]) <= 1 and abs(y - want[1]) <= 1
        return find(self.main(), role=role, where=near)

    def press(self, name):
        self.desktop.click(*centre(self.control(name, R.ROLE_PUSH_BUTTON)))

    def text7(self):
        return self.control("množství", R.ROLE_TEXT)

    def shown(self, label, heading):
        """What a result label shows: its accessible name carries the value, its description
        the heading (the value is empty while the name is empty)."""
        self.assertEqual(label.description, heading)
        return label.name

    def results(self):
        """(C:N, moisture, P2O5) as the results panel shows them."""
        return (self.shown(self.at_twips(75, 5880), "Poměr C:N"),
                self.shown(self.at_twips(1755, 5865), "Vlhkost"),
                self.shown(self.at_twips(4080, 5880), "P2O5 v sušině"))

    def wait_results(self, expected):
        wait_for(f"the results {expected}", lambda: self.results() == expected, timeout=10,
                 interval=0.2)

    def ratio_colour(self):
        """'green', 'red' or 'grey': the colour of the C:N figure on the screen."""
        x, y, w, h = extents(self.at_twips(75, 5880))
        counts = {"green": 0, "red": 0, "grey": 0}
        for row in self.desktop.screenshot(x, y, w, h):
            for r, g, b in row:
                if r < 60 and 100 < g < 160 and b < 60:
                    counts["green"] += 1
                elif r > 200 and g < 60 and b < 60:
                    counts["red"] += 1
                elif abs(r - g) < 12 and abs(g - b) < 12 and 90 < r < 170:
                    counts["grey"] += 1
        return max(counts, key=counts.get)

    def type_quantity(self, text):
        box = self.text7()
        self.desktop.click(*centre(box))
        self.desktop.key("ctrl+a", "BackSpace")
        self.desktop.type(text)

    def insert_current(self, expected_name):
        count = int(text_of(self.control("z celkového počtu", R.ROLE_TEXT)))
        self.press("Vložit")
        wait_for(f"entry {count + 1}", lambda: text_of(
            self.control("z celkového počtu", R.ROLE_TEXT)) == str(count + 1))
        self.assertIn(expected_name, text_of(find(self.combo(), role=R.ROLE_TEXT)))
        wait_for("the quantity box at 0", lambda: text_of(self.text7()) == "0")

    def combo(self):
        # Qt names an editable combo box by its current text, so find it by its role.
        return find(self.main(), role=R.ROLE_COMBO_BOX)

    def next_record(self):
        self.desktop.click(*centre(self.control("▶", R.ROLE_PUSH_BUTTON)))

    def grid_cell(self, row, column):
        grid = self.control("katalog", R.ROLE_TABLE)
        return grid.queryTable().getAccessibleAt(row, column)

    def click_cell(self, row, column):
        cell = wait_for(f"the grid's cell {row}, {column}", lambda: self.grid_cell(row, column))
        self.desktop.click(*centre(cell))

    def current_row(self):
        """The row whose record selector marks it as the current record."""
        grid = self.control("katalog", R.ROLE_TABLE)
        table = grid.queryTable()
        marked = [r for r in range(table.nRows)
                  if (h := table.getRowHeader(r)) is not None and h.name == "▶"]
        return marked[0] if len(marked) == 1 else None

    def indicator(self):
        """The navigator's note on the current record's basis (empty for dry matter)."""
        return self.control("záznamy").description

    def question(self, text):
        box = self.program.window(QUESTION_TITLE)
        find(box, role=R.ROLE_LABEL, where=lambda a: text in a.name)
        return box

    def answer(self, box, button):
        self.desktop.click(*centre(find(box, name=button, role=R.ROLE_PUSH_BUTTON)))
        self.program.no_window(QUESTION_TITLE)


class Window(Session):
    def test_title_size_place_and_frame(self):
        main = self.main()
        self.assertEqual(main.name, TITLE)
        [xid] = wait_for("the main window on the X screen",
                         lambda: self.desktop.windows_of(self.program.process.pid, "^MURVELA 2"))
        x, y, w, h = self.desktop.geometry(xid)
        self.assertEqual((w, h), (541, 453))  # 8115 x 6795 twips at 96 dpi
        # Centred on the screen (the frame's title bar shifts the client area down).
        self.assertLessEqual(abs(x + w / 2 - Desktop.WIDTH / 2), 8)
        self.assertLessEqual(abs(y + h / 2 - Desktop.HEIGHT / 2), 40)
        # Move, resize, minimize and close, and a frame with a minimize button, no maximize.
        hints = self.desktop.property(xid, "_MOTIF_WM_HINTS").split("=")[1].split(",")
        flags, functions, decorations = (int(v, 16) for v in hints[:3])
        self.assertEqual(flags & 3, 3)
        self.assertEqual(functions & (2 | 4 | 8 | 16 | 32), 2 | 4 | 8 | 32)
        self.assertEqual(decorations & (32 | 64), 32)
        # At start: entry 0, no entries, an empty quantity box, P2O5 as the reset writes it.
        self.assertEqual(text_of(self.control("SUROVINA", R.ROLE_TEXT)), " 0. SUROVINA")
        self.assertEqual(text_of(self.control("z celkového počtu", R.ROLE_TEXT)), "0")
        self.assertEqual(text_of(self.text7()), "")
        self.assertEqual(self.shown(self.at_twips(4080, 5880), "P2O5 v sušině"), "0,00")
        # The catalogue's first record is in the grid.
        wait_for("the first record in the grid", lambda: self.grid_cell(0, 0).name == MATERIALS[0][0])

    def test_every_control_has_an_accessible_name(self):
        def unnamed(window):
            found = []

            def walk(acc):
                role = acc.getRole()
                if acc.getState().contains(R.STATE_SHOWING) and role != R.ROLE_FILLER:
                    # A result label may be empty; then its description says what it is.
                    if not (acc.name or (role == R.ROLE_LABEL and acc.description)):
                        found.append(f"{acc.getRoleName()} at {extents(acc)}")
                if role in (R.ROLE_TABLE, R.ROLE_COMBO_BOX):
                    return  # their parts are named by the cells and the entries they show
                for i in range(acc.childCount):
                    child = acc.getChildAtIndex(i)
                    if child is not None:
                        walk(child)
            walk(window)
            return found

        find(self.main(), name="katalog", role=R.ROLE_TABLE)
        self.assertEqual(unnamed(self.main()), [])
        self.press("Info")
        self.assertEqual(unnamed(self.program.window("Autor")), [])
        self.press("Receptura…")
        sheet = self.program.window("Receptura", dialogs=False)
        find(sheet, name="Dopočítat", role=R.ROLE_PUSH_BUTTON)
        self.assertEqual(unnamed(sheet), [])


class ContextMenus(Session):
    def windows_on_screen(self):
        # A popup menu is an X window of its own (the accessibility tree leaves popups out).
        return len(self.desktop.windows_of(self.program.process.pid))

    def test_the_quantity_box_has_its_menu_and_the_scale_none(self):
        alone = self.windows_on_screen()
        self.desktop.click(*centre(self.text7()), button=3)
        wait_for("the quantity box's menu", lambda: self.windows_on_screen() == alone + 1)
        self.desktop.key("Escape")
        wait_for("the menu closed", lambda: self.windows_on_screen() == alone)
        # The scale: no menu, and the thumb stays where the quantity is.
        self.insert_current(MATERIALS[0][0])
        self.type_quantity("5")
        scale = self.control("množství v tunách", R.ROLE_SCROLL_BAR)
        wait_for("the scale at 500", lambda: value_of(scale) == 500)
        x, y, w, h = extents(scale)
        self.desktop.click(x + w * 3 // 4, y + h // 2, button=3)
        with self.assertRaises(AssertionError):
            wait_for("a menu of the scale", lambda: self.windows_on_screen() > alone, timeout=2)
        self.desktop.click(x + w * 3 // 4, y + h // 2, button=3)  # where "Scroll here" would be
        time.sleep(0.5)
        self.assertEqual(value_of(scale), 500)
        self.assertEqual(text_of(self.text7()), "5")


class Mixture(Session):
    def build_three(self):
        """Straw typed as 10 t, manure typed as 12,5 t, grass dragged on the scale; returns
        the dragged quantity."""
        self.insert_current(MATERIALS[0][0])
        # An entry without a quantity: the all-zero display, in grey.
        self.wait_results(("0.0", "0", "0,00"))
        self.assertEqual(self.ratio_colour(), "grey")
        self.type_quantity("10")
        wait_for("10 in the quantity box", lambda: text_of(self.text7()) == "10")
        self.wait_results(("80,0", "15", "0,24"))
        self.assertEqual(self.ratio_colour(), "red")

        self.next_record()
        self.insert_current(MATERIALS[1][0])
        self.type_quantity("12,5")  # the typed comma becomes a point
        wait_for("12.5 in the quantity box", lambda: text_of(self.text7()) == "12.5")
        scale = self.control("množství v tunách", R.ROLE_SCROLL_BAR)
        wait_for("the scale at 1250", lambda: value_of(scale) == 1250)
        two = [(10, MATERIALS[0]), (12.5, MATERIALS[1])]
        ratio, moisture, phosphate = evaluate(two)
        self.wait_results((czech(ratio, 1), czech(moisture, 0), czech(phosphate, 2)))

        self.next_record()
        self.insert_current(MATERIALS[2][0])
        wait_for("the scale at 0", lambda: value_of(scale) == 0)
        # Grab the thumb at the left end of the track (just right of the "0 t" mark).
        sx, sy, sw, sh = extents(scale)
        start = sx + sh + 6
        self.desktop.drag(start, sy + sh // 2, start + 150, sy + sh // 2)
        text = wait_for("a dragged quantity", lambda: (t := text_of(self.text7())) not in ("", "0") and t)
        dragged = float(text)
        self.assertNotIn(",", text)
        self.assertGreater(dragged, 10)
        self.assertLess(dragged, 60)
        wait_for("the scale where the thumb is",
                 lambda: value_of(scale) == round(dragged * 100))
        return dragged

    def test_insert_type_drag_and_results(self):
        dragged = self.build_three()
        entries = [(10, MATERIALS[0]), (12.5, MATERIALS[1]), (dragged, MATERIALS[2])]
        ratio, moisture, phosphate = evaluate(entries)
        self.wait_results((czech(ratio, 1), czech(moisture, 0), czech(phosphate, 2)))
        self.assertEqual(self.ratio_colour(), "green" if 29.999 < ratio < 35.001 else "red")

        # A pick from the list shows that entry's quantity again.
        self.pick(1)
        wait_for("entry 1's quantity", lambda: text_of(self.text7()) == "10")
        self.assertEqual(text_of(self.control("SUROVINA", R.ROLE_TEXT)), " 1. SUROVINA")
        self.wait_results((czech(ratio, 1), czech(moisture, 0), czech(phosphate, 2)))

        # Typing a quantity that brings C:N into the band turns it green.
        target = self.green_quantity(entries)
        self.type_quantity(f"{target:g}")
        entries[0] = (target, MATERIALS[0])
        ratio, moisture, phosphate = evaluate(entries)
        self.assertTrue(29.999 < ratio < 35.001)
        self.wait_results((czech(ratio, 1), czech(moisture, 0), czech(phosphate, 2)))
        self.assertEqual(self.ratio_colour(), "green")

    @staticmethod
    def green_quantity(entries):
        for tenths in range(0, 1000):
            q = tenths / 10
            trial = [(q, entries[0][1])] + entries[1:]
            if 31 < evaluate(trial)[0] < 34:
                return q
        raise AssertionError("no straw quantity brings the mixture into the band")

    def pick(self, entry):
        """Picks an entry from the list with the mouse, as a person does."""
        combo = self.combo()
        x, y, w, h = extents(combo)
        self.desktop.click(x + w - 8, y + h // 2)  # the drop-down arrow
        item = wait_for("the open list", lambda: [
            i for i in find_all(combo, R.ROLE_LIST_ITEM) if i.name.startswith(f" {entry}. ")])
        self.desktop.click(*centre(item[0]))

    def test_info_and_back_keeps_the_quantities(self):
        dragged = self.build_three()
        entries = [(10, MATERIALS[0]), (12.5, MATERIALS[1]), (dragged, MATERIALS[2])]
        ratio, moisture, phosphate = evaluate(entries)
        expected = (czech(ratio, 1), czech(moisture, 0), czech(phosphate, 2))
        self.wait_results(expected)

        # Back by closing the About window.
        self.press("Info")
        about = self.program.window("Autor")
        [xid] = wait_for("the About window on screen",
                        lambda: self.desktop.windows_of(self.program.process.pid, "^Autor"))
        self.desktop.close_window(xid)
        self.program.no_window("Autor")
        # Back by a click into the main window, the About window staying open.
        self.press("Info")
        about = self.program.window("Autor")
        ox, oy = self.origin()
        self.desktop.click(ox + 175, oy + 10)  # the bare top bar, beside the About window
        [main] = self.desktop.windows_of(self.program.process.pid, "^MURVELA 2")
        wait_for("the main window active", lambda: self.desktop.active_window() == main)

        self.pick(1)
        wait_for("entry 1 still at 10 t", lambda: text_of(self.text7()) == "10")
        self.pick(2)
        wait_for("entry 2 still at 12.5 t", lambda: text_of(self.text7()) == "12.5")
        self.wait_results(expected)
        self.assertTrue(about.getState().contains(R.STATE_SHOWING))

    def test_remove_all_empties_the_mixture(self):
        self.insert_current(MATERIALS[0][0])
        self.type_quantity("20")
        self.wait_results(("80,0", "15", "0,24"))
        self.press("Odebrat vše")
        wait_for("an empty mixture", lambda: text_of(
            self.control("z celkového počtu", R.ROLE_TEXT)) == "0")
        self.assertEqual(text_of(self.control("SUROVINA", R.ROLE_TEXT)), " 0. SUROVINA")
        self.assertEqual(text_of(self.text7()), "")
        combo = self.combo()
        self.assertEqual(text_of(find(combo, role=R.ROLE_TEXT)), "")
        self.assertEqual(find(combo, role=R.ROLE_LIST, showing=False).childCount, 0)
        self.assertEqual(self.shown(self.at_twips(4080, 5880), "P2O5 v sušině"), "0,00")
        # The new window works: an insert starts again at entry 1.
        self.insert_current(MATERIALS[0][0])
        self.assertEqual(text_of(self.control("SUROVINA", R.ROLE_TEXT)), " 1. SUROVINA")


class Recipe(Session):
    def test_solve_for_cn_30_with_straw_free_and_apply(self):
        # Straw (C:N 80) at 0 t, manure (C:N 15) at 20 t: C:N 15, red.
        self.insert_current(MATERIALS[0][0])
        self.next_record()
        self.insert_current(MATERIALS[1][0])
        self.type_quantity("20")
        expected = evaluate([(0, MATERIALS[0]), (20, MATERIALS[1])])
        self.wait_results((czech(expected[0], 1), czech(expected[1], 0), czech(expected[2], 2)))
        self.assertEqual(self.ratio_colour(), "red")

        self.press("Receptura…")
        sheet = self.program.window("Receptura", dialogs=False)
        table = find(sheet, name="Receptura", role=R.ROLE_TABLE)
        cells = table.queryTable()
        wait_for("the straw in the sheet", lambda: cells.getAccessibleAt(0, 2).name == MATERIALS[0][0])
        # The straw may change: its tick, from the keyboard on its first cell.
        tick = cells.getAccessibleAt(0, 0)
        x, y, w, h = extents(tick)
        self.desktop.click(x + w - 3, y + h // 2)
        self.desktop.key("space")
        wait_for("the straw ticked",
                 lambda: cells.getAccessibleAt(0, 0).getState().contains(R.STATE_CHECKED))
        self.desktop.click(*centre(find(sheet, name="Dopočítat", role=R.ROLE_PUSH_BUTTON)))
        apply = find(sheet, name="Použít", role=R.ROLE_PUSH_BUTTON)
        wait_for("a proposal", lambda: apply.getState().contains(R.STATE_ENABLED))
        # Nothing changes before "Použít".
        self.assertEqual(self.results()[0], czech(expected[0], 1))
        self.desktop.click(*centre(apply))

        self.wait_results(("30,0",) + self.results()[1:])
        self.assertEqual(cells.getAccessibleAt(0, 3).name, text_of(self.text7()).replace(".", ","))
        # The sheet covers the main window; closing it shows the result there.
        self.desktop.click(*centre(find(sheet, name="Zavřít", role=R.ROLE_PUSH_BUTTON)))
        self.program.no_window("Receptura", dialogs=False)
        self.assertEqual(self.ratio_colour(), "green")
        # The straw's quantity went through the quantity box, as if typed there.
        self.assertEqual(text_of(self.control("SUROVINA", R.ROLE_TEXT)), " 1. SUROVINA")
        straw = float(text_of(self.text7()))
        ratio, moisture, phosphate = evaluate([(straw, MATERIALS[0]), (20, MATERIALS[1])])
        self.assertEqual(self.results(), (czech(ratio, 1), czech(moisture, 0), czech(phosphate, 2)))

    def test_closing_the_main_window_ends_the_sheet_and_the_program(self):
        [main] = wait_for("the main window on the X screen",
                          lambda: self.desktop.windows_of(self.program.process.pid, "^MURVELA 2"))
        self.press("Receptura…")
        self.program.window("Receptura", dialogs=False)
        self.desktop.close_window(main)
        wait_for("the program to end", lambda: not self.program.alive())


class Catalogue(Session):
    def test_delete_after_the_question(self):
        names = [m[0] for m in MATERIALS]
        # No keeps the record.
        self.click_cell(2, 0)
        self.press("Smazat")
        self.answer(self.question("Opravdu chcete položku smazat?"), "Ne")
        wait_for("the first record current after No", lambda: self.current_row() == 0)
        self.assertEqual([r[0] for r in catalogue_rows(self.mdb)], names)
        # Yes deletes the current one, and the first record is current again.
        self.click_cell(2, 0)
        self.press("Smazat")
        self.answer(self.question("Opravdu chcete položku smazat?"), "Ano")
        remaining = names[:2] + names[3:]
        wait_for("the record gone from the file",
                 lambda: [r[0] for r in catalogue_rows(self.mdb)] == remaining)
        wait_for("the grid without it", lambda: self.grid_cell(2, 0).name == remaining[2])
        wait_for("the first record current after Yes", lambda: self.current_row() == 0)
        self.assertTrue(self.program.alive())

    def test_flag_question(self):
        # The straw is per fresh mass; its cell button asks, and the answer goes to the flag.
        flags = lambda: dict(catalogue_rows(self.mdb))
        self.assertEqual(flags()["Pšeničná sláma"], 0)
        fresh = "údaje v původní hmotě"
        wait_for("the fresh-mass note on the straw", lambda: self.indicator() == fresh)
        for answer, expected in (("Storno", 0), ("Ano", 1), ("Ne", 0)):
            self.click_cell(0, 1)
            x, y, w, h = extents(self.grid_cell(0, 1))
            self.desktop.click(x + w - 5, y + h // 2)  # the cell's button at its right end
            box = self.question("Jsou udávané obsahy v sušině?")
            self.answer(box, answer)
            self.click_cell(3, 0)  # leaving the row writes it
            wait_for(f"the flag {expected} after {answer}",
                     lambda: flags()["Pšeničná sláma"] == expected)
            # Back on the straw, the note follows its flag.
            self.click_cell(0, 0)
            wait_for(f"the note after {answer}",
                     lambda: self.indicator() == ("" if expected else fresh))
        self.assertEqual(flags()["Hnůj skotu"], 1)


class MissingCatalogue(Session):
    catalogue = False

    def test_message_and_a_working_window(self):
        notice = self.program.window("MURVELA", dialogs=True)
        find(notice, role=R.ROLE_LABEL, where=lambda a: "org_mat.mdb" in a.name)
        self.desktop.click(*centre(find(notice, name="Pokračovat bez katalogu",
                                        role=R.ROLE_PUSH_BUTTON)))
        self.program.no_window("MURVELA", dialogs=True)
        # The window works: with no record, "Vložit" says there is nothing to insert and adds
        # nothing; a quantity can be typed, and the About window opens.
        self.press("Vložit")
        notice = self.program.window("MURVELA", dialogs=True)
        find(notice, role=R.ROLE_LABEL, where=lambda a: "záznam" in a.name)
        self.desktop.click(*centre(find(notice, role=R.ROLE_PUSH_BUTTON)))
        self.program.no_window("MURVELA", dialogs=True)
        self.type_quantity("5")
        wait_for("5 in the quantity box", lambda: text_of(self.text7()) == "5")
        self.assertEqual(text_of(self.control("z celkového počtu", R.ROLE_TEXT)), "0")
        self.press("Info")
        about = self.program.window("Autor")
        find(about, role=R.ROLE_LABEL, where=lambda a: a.name.startswith("Katalog: žádný"))
        self.assertTrue(self.program.alive())


SAMPLE = os.path.join(os.path.dirname(PROGRAM), "..", "shipped", "org_mat.mdb")
DESKTOP_ENTRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                             "resources", "murvela.desktop")
OFFERS = ["Vybrat soubor…", "Založit osobní katalog", "Pokračovat bez katalogu"]


def first_name(path):
    out = subprocess.run(["mdb-json", path, "Tabulka1"], check=True, capture_output=True,
                         text=True).stdout
    return json.loads(out.splitlines()[0])["surovina"]


def file_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class StartUp(unittest.TestCase):
    """The start-up situations, each a real start of the program in a private desktop: from a
    terminal in a folder with or without org_mat.mdb, as the menu starts it in a fresh HOME,
    with a FILE argument, and with a catalogue chosen in the offers' file dialog."""

    def setUp(self):
        if not PROGRAM or not os.path.exists(PROGRAM):
            self.fail(f"MURVELA_PROGRAM does not name an existing file: {PROGRAM!r}")
        self.root = make_folder()
        self.addCleanup(remove_folder, self.root)
        for sub in ("start", "home", "data"):
            os.makedirs(os.path.join(self.root, sub))
        self.start = os.path.join(self.root, "start")
        self.home = os.path.join(self.root, "home")
        self.personal = os.path.join(self.home, "Documents", "MURVELA", "org_mat.mdb")
        self.desktop = self.enterContext(Desktop())
        self.runs = 0
        self.program = None

    def run_program(self, args=(), cwd=None):
        """Starts the program (ending the one before); returns it."""
        if self.program is not None:
            self.program.__exit__(None, None, None)
        self.runs += 1
        self.program = Program(self.desktop, PROGRAM, self.root, args=args,
                               cwd=cwd or self.start, home=self.home,
                               log=f"program-{self.runs}.log")
        self.program.__enter__()
        self.addCleanup(self.program.__exit__, None, None, None)
        return self.program

    def run_as_the_menu(self):
        """As the launcher runs the desktop entry: its Exec without field codes, in its Path
        or the home folder."""
        entry = {}
        with open(DESKTOP_ENTRY, encoding="utf-8") as f:
            for line in f:
                if "=" in line:
                    key, value = line.rstrip("\n").split("=", 1)
                    entry.setdefault(key, value)
        words = [w for w in entry["Exec"].split() if not w.startswith("%")]
        self.assertEqual(words[0], "murvela")
        return self.run_program(words[1:], cwd=entry.get("Path") or self.home)

    def main(self):
        return self.program.window(TITLE, dialogs=False)

    def grid_first_name(self):
        grid = find(self.main(), name="katalog", role=R.ROLE_TABLE)
        cell = grid.queryTable().getAccessibleAt(0, 0)
        return cell.name if cell is not None else ""

    def dialog(self, mentioning):
        box = self.program.window("MURVELA", dialogs=True)
        find(box, role=R.ROLE_LABEL, where=lambda a: mentioning in a.name)
        return box

    def buttons(self, box):
        return sorted(find_all(box, R.ROLE_PUSH_BUTTON), key=lambda b: extents(b)[0])

    def press(self, box, name):
        button = find(box, name=name, role=R.ROLE_PUSH_BUTTON)
        # A box just mapped may still be placed by the window manager: click where it stays.
        last = [None]

        def settled():
            now = extents(button)
            still, last[0] = now == last[0], now
            return still
        wait_for(f"the button {name!r} in place", settled, interval=0.2)
        self.desktop.click(*centre(button))

    def no_dialog_for_a_while(self):
        time_limit = 3
        with self.assertRaises(AssertionError):
            self.program.window("MURVELA", dialogs=True, timeout=time_limit)

    def catalogue_named(self, text):
        self.desktop.click(*centre(find(self.main(), name="Info", role=R.ROLE_PUSH_BUTTON)))
        about = self.program.window("Autor")
        find(about, role=R.ROLE_LABEL, where=lambda a: a.name == text)

    def choose_in_the_file_dialog(self, path):
        dialog = self.program.window("Otevřít katalog")
        # The toolkit's own dialog speaks Czech.
        find(dialog, name="Zrušit", role=R.ROLE_PUSH_BUTTON)
        names = []

        def walk(acc, depth=0):
            # The folder views hold children that vanish while they are read: not entered.
            if acc is None or depth > 12:
                return
            role = acc.getRole()
            if role == R.ROLE_PUSH_BUTTON:
                names.append(acc.name)
            if role in (R.ROLE_TABLE, R.ROLE_TREE_TABLE, R.ROLE_TREE, R.ROLE_LIST):
                return
            for i in range(acc.childCount):
                walk(acc.getChildAtIndex(i), depth + 1)
        walk(dialog)
        self.assertIn("Zrušit", names)
        self.assertFalse({"Cancel", "&Open", "Open"} & set(names), names)
        # Keys go wherever the focus is: the dialog may be listed before it is the active
        # window (a busy machine), so wait until its name box has the focus, and until it
        # holds the whole path before the dialog is told to open it.
        box = find(dialog, role=R.ROLE_TEXT,
                   where=lambda a: a.getState().contains(R.STATE_FOCUSED))
        # xdotool types a letter outside the keymap (á, ý) by remapping a key for a moment, and
        # on a busy machine the program may read the map late and get another letter: typed
        # again until the box holds the path.
        for attempt in range(3):
            self.desktop.key("ctrl+a")
            self.desktop.type(path)
            try:
                wait_for("the path in the file name box", lambda: text_of(box) == path, timeout=5)
                break
            except Timeout:
                if attempt == 2:
                    self.fail(f"the file name box holds {text_of(box)!r}, not {path!r}")
        self.desktop.key("Return")
        self.program.no_window("Otevřít katalog")

    def test_from_a_terminal_in_a_folder_with_the_catalogue(self):
        write_catalogue(self.start)
        self.run_program()
        self.assertEqual(self.main().name, TITLE)
        wait_for("the first record", lambda: self.grid_first_name() == MATERIALS[0][0])
        self.no_dialog_for_a_while()
        self.assertFalse(os.path.exists(os.path.dirname(self.personal)))

    def test_from_a_terminal_without_one_the_offers_and_on_without(self):
        self.run_program()
        box = self.dialog("nebyl nalezen")
        self.assertEqual([b.name for b in self.buttons(box)], OFFERS)
        self.press(box, "Pokračovat bez katalogu")
        self.program.no_window("MURVELA", dialogs=True)
        self.assertEqual(self.grid_first_name(), "")
        self.assertTrue(self.program.alive())
        self.assertFalse(os.path.exists(os.path.dirname(self.personal)))

    def test_from_the_menu_in_a_fresh_home_then_the_personal_catalogue_is_kept(self):
        self.run_as_the_menu()
        notice = self.dialog("zkopírován")
        self.press(notice, "OK")
        self.program.no_window("MURVELA", dialogs=True)
        self.assertEqual(file_bytes(self.personal), file_bytes(SAMPLE))
        wait_for("the sample's first record", lambda: self.grid_first_name() == first_name(SAMPLE))
        self.catalogue_named(f"Katalog: {self.personal}")
        # The user's own catalogue in the personal folder: kept as it is, opened, nothing said.
        os.remove(self.personal)
        write_catalogue(os.path.dirname(self.personal))
        own = file_bytes(self.personal)
        self.run_as_the_menu()
        wait_for("the user's first record", lambda: self.grid_first_name() == MATERIALS[0][0])
        self.no_dialog_for_a_while()
        self.assertEqual(file_bytes(self.personal), own)

    def test_a_file_on_the_command_line_good_and_bad(self):
        good = write_catalogue(os.path.join(self.root, "data"))
        self.run_program([good])
        wait_for("the file's first record", lambda: self.grid_first_name() == MATERIALS[0][0])
        self.no_dialog_for_a_while()
        self.catalogue_named(f"Katalog: {good}")
        bad = os.path.join(self.root, "data", "poškozený.mdb")
        with open(bad, "wb") as f:
            f.write(b"x" * 8192)
        self.run_program([bad])
        box = self.dialog("není databáze Access")
        find(box, role=R.ROLE_LABEL, where=lambda a: bad in a.name)
        self.press(box, "Pokračovat bez katalogu")
        self.program.no_window("MURVELA", dialogs=True)
        self.assertTrue(self.program.alive())
        self.assertEqual(file_bytes(bad), b"x" * 8192)

    def test_a_file_chosen_in_the_dialog_bad_then_good_and_offered_first_next_time(self):
        bad = os.path.join(self.root, "data", "prázdný.mdb")
        open(bad, "wb").close()
        good = write_catalogue(os.path.join(self.root, "data"))
        self.run_program()
        self.press(self.dialog("nebyl nalezen"), "Vybrat soubor…")
        self.choose_in_the_file_dialog(bad)
        # Told with the catalogue's own words, and offered the ways again.
        box = self.dialog("soubor je prázdný")
        self.press(box, "Vybrat soubor…")
        self.choose_in_the_file_dialog(good)
        self.program.no_window("MURVELA", dialogs=True)
        wait_for("the chosen file's first record",
                 lambda: self.grid_first_name() == MATERIALS[0][0])
        self.assertEqual(file_bytes(bad), b"")
        # "Odebrat vše" reloads the window with the catalogue in use.
        self.desktop.click(*centre(find(self.main(), name="Odebrat vše",
                                        role=R.ROLE_PUSH_BUTTON)))
        wait_for("the chosen file again", lambda: self.grid_first_name() == MATERIALS[0][0])
        self.no_dialog_for_a_while()
        # Next time without a catalogue, the last choice comes first.
        self.run_program()
        box = self.dialog("naposledy")
        self.assertEqual(self.buttons(box)[0].name, "Otevřít org_mat.mdb")
        self.press(box, "Otevřít org_mat.mdb")
        wait_for("the remembered file's first record",
                 lambda: self.grid_first_name() == MATERIALS[0][0])
        self.catalogue_named(f"Katalog: {good}")


def in_private_session():
    """Re-runs this script inside a D-Bus session and a runtime folder of its own: the
    accessibility bus keeps its socket in the runtime folder, so that suites running side by
    side would otherwise share one bus."""
    if os.environ.get("MURVELA_ACCEPTANCE_SESSION"):
        return
    import tempfile
    with tempfile.TemporaryDirectory(prefix="murvela-acceptance-run-") as runtime:
        os.chmod(runtime, 0o700)
        env = dict(os.environ, MURVELA_ACCEPTANCE_SESSION="1", XDG_RUNTIME_DIR=runtime)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        env.pop("DISPLAY", None)
        rc = subprocess.run(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__)]
                            + sys.argv[1:], env=env).returncode
    sys.exit(rc)


if __name__ == "__main__":
    in_private_session()
    unittest.main(verbosity=2, warnings="ignore")
