#pragma once

#include <cstdint>

namespace momsim::scenes {

// What a completed level pays: the first level of the first mode pays enough for the next
// level's first appointment without adverts.
inline constexpr int32_t kLevelPay = 500;
inline constexpr int32_t kFirstLevelPay = 1000;

// The wheel's prizes in segment order.
inline constexpr const char* kWheelPrizes[] = {"100",  "200", "TRYAGAIN", "500",
                                               "1000", "300", "TRYAGAIN", "1500"};
inline constexpr int kRimLights = 30;
// The rim lights stand just outside the disc, in the wheel's own units (the disc's radius is 1).
inline constexpr float kRimLightRadius = 1.08f;

}  // namespace momsim::scenes
