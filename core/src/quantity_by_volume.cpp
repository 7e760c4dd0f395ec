/*
 * Converts volumes and bucket counts to tonnes and back through a bulk density, and reads a typed
 * amount. Both ways to tonnes end in Tonnes and report a status when an input is unusable, while
 * the conversions back and the parser return an empty optional.
 */
#include "core/quantity_by_volume.h"

#include <cmath>

#include "core/numeric_text.h"

namespace murvela {
namespace {

// An absent density, NaN, an infinity, zero and a negative value all count as no density, so no
// caller divides by zero.
bool UsableDensity(std::optional<float> d) { return d && std::isfinite(*d) && *d > 0; }
bool UsableBucket(double b) { return std::isfinite(b) && b > 0 && b <= kLargestBucket; }

VolumeConversion Tonnes(double cubicMetres, std::optional<float> bulkDensity) {
  VolumeConversion c;
  if (!UsableDensity(bulkDensity)) {
    c.status = VolumeStatus::NoDensity;
  } else if (!std::isfinite(cubicMetres) || cubicMetres < 0) {
    c.status = VolumeStatus::BadAmount;
  } else if (const std::optional<float> t = RoundToSingle(cubicMetres * *bulkDensity)) {
    c.tonnes = *t;
  } else {
    c.status = VolumeStatus::TooLarge;
  }
  return c;
}

}  // namespace

VolumeConversion TonnesFromVolume(double cubicMetres, std::optional<float> bulkDensity) {
  return Tonnes(cubicMetres, bulkDensity);
}

VolumeConversion TonnesFromBuckets(double buckets, double bucketCubicMetres,
                                   std::optional<float> bulkDensity) {
  if (!UsableDensity(bulkDensity)) return {VolumeStatus::NoDensity};
  if (!UsableBucket(bucketCubicMetres)) return {VolumeStatus::BadBucket};
  if (!std::isfinite(buckets) || buckets < 0) return {VolumeStatus::BadAmount};
  // 3 buckets of 2.5 m³ are 7.5 m³, and at 0.5 t/m³ that makes 3.75 t. If the product overflows to
  // infinity, Tonnes answers BadAmount.
  return Tonnes(buckets * bucketCubicMetres, bulkDensity);
}

std::optional<double> VolumeOfTonnes(double tonnes, std::optional<float> bulkDensity) {
  if (!UsableDensity(bulkDensity)) return std::nullopt;
  return tonnes / *bulkDensity;
}

std::optional<double> BucketsOfTonnes(double tonnes, double bucketCubicMetres,
                                      std::optional<float> bulkDensity) {
  if (!UsableBucket(bucketCubicMetres)) return std::nullopt;
  const std::optional<double> volume = VolumeOfTonnes(tonnes, bulkDensity);
  if (!volume) return std::nullopt;
  return *volume / bucketCubicMetres;
}

std::optional<double> ParseAmount(std::string_view text, const NumberLocale& locale) {
  // The caller's locale goes first, so a text that both locales accept is read by its rules.
  if (std::optional<float> v = ParseFieldNumber(text, locale)) return *v;
  // A point where the locale writes a comma, as the quantity box takes it.
  if (const std::optional<float> v = ParseFieldNumber(text, EnglishNumberLocale())) return *v;
  return std::nullopt;
}

}  // namespace murvela
