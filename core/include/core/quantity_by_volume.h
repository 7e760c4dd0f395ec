#pragma once

#include <optional>
#include <string_view>

#include "core/number_locale.h"

namespace murvela {

// Quantities by volume, as loader operators count them: cubic metres, or buckets of a loader
// of a given size, converted to tonnes with the material's bulk density (t/m³ of the mass as it
// is) and back. The tonnes go into the mixture through the quantity box like any typed
// quantity; nothing here changes the evaluation.

// The largest bucket a setting may hold, m³ (the largest wheel loaders' buckets are far below).
inline constexpr double kLargestBucket = 50;
// The largest bulk density and potash content the sheet takes, to catch a slip of units
// (650 kg/m³ typed for 0.65 t/m³).
inline constexpr double kLargestBulkDensity = 5;  // t/m³
inline constexpr double kLargestPotassium = 100;  // %

enum class VolumeStatus {
  Converted,
  NoDensity,   // the material has no bulk density, or one that is not above zero
  BadAmount,   // a volume or bucket count below zero or not finite
  BadBucket,   // a bucket size not within 0 < size <= kLargestBucket
  TooLarge,    // more tonnes than a single holds
};

struct VolumeConversion {
  VolumeStatus status = VolumeStatus::Converted;
  float tonnes = 0;  // the nearest single, as the quantity stores it
  bool converted() const { return status == VolumeStatus::Converted; }
};

VolumeConversion TonnesFromVolume(double cubicMetres, std::optional<float> bulkDensity);
VolumeConversion TonnesFromBuckets(double buckets, double bucketCubicMetres,
                                   std::optional<float> bulkDensity);

// The volume and the bucket count of `tonnes`; none without a bulk density above zero (or a
// valid bucket size).
std::optional<double> VolumeOfTonnes(double tonnes, std::optional<float> bulkDensity);
std::optional<double> BucketsOfTonnes(double tonnes, double bucketCubicMetres,
                                      std::optional<float> bulkDensity);

// Reads an amount typed in `locale` ("2,5"; a point is taken as well); none for a text that is
// not wholly a number.
std::optional<double> ParseAmount(std::string_view text, const NumberLocale& locale);

}  // namespace murvela
