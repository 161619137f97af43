// CAPTION_MODULE: texts around a plot and its legend, at twelve anchors
// derived from the plot area, the y-label extent the axes left and the
// font size (each text moves its kind's anchor on by one line), and the
// error-bar command.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace CAPTION_MODULE {

inline constexpr int NKIND = 12;

// Anchors in paper coordinates, kind k at index k - 1; they keep their
// values between commands.
inline std::array<float, NKIND> CAPX{}, CAPY{}, LEGX{}, LEGY{};

void ACT34();
void ACT45();
void ACT60();
void ACT61();
void ACT62();

// The twelve anchors from XL, XR, the paper window and the font.
void INITP(std::array<float, NKIND>& ax, std::array<float, NKIND>& ay, float xl, float xr, float x0, float y0,
           float x1, float y1, int font);
// One caption of a kind (1 to 12) at its anchor; the anchor moves on.
void CAPTION(std::array<float, NKIND>& ax, std::array<float, NKIND>& ay, std::string_view text, int font, int kind);
// One legend entry: its sample (line, bar, point or none) and its text.
void LEGEND(std::array<float, NKIND>& ax, std::array<float, NKIND>& ay, std::string_view type, std::string_view text,
            float grey, int symbol, int line_pen, int bar_pen, int font, int kind);
// One vertical error bar in world coordinates: "UP" and "DOWN" in the
// direction text choose its halves; caps at both ends, the symbol at the
// point.
void ERRBAR(float x, float y, float error, int index, int pen, int symbol, int font, std::string_view direction);
// The error bars of n points, clipped to the plot area less half the
// clip pen's width; point i passes index i.
void ERRBARS(std::span<const float> x, std::span<const float> y, std::span<const float> error, int n, int pen,
             int symbol, int font, std::string_view direction, int clippen);

}  // namespace CAPTION_MODULE
