#pragma once
// Easing curves for tweens: progress in [0, 1] to eased progress, 0 at 0 and 1 at 1 (OutBack
// overshoots in between).
#include <optional>
#include <string_view>

namespace platform {

enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
};

// t is clamped to [0, 1]; the ends are exact for every curve.
float evaluate(Ease ease, float t);

// "OutQuad", "InOutQuart", ... as scene and tuning data name them; nullopt when unknown.
std::optional<Ease> easeFromName(std::string_view name);
std::string_view easeName(Ease ease);

} // namespace platform
