#pragma once

namespace sys {

// The small vocabularies views and the environment speak.

enum class ColorScheme { light, dark };
enum class ControlSize { mini, small, regular, large };
enum class TextAlignment { leading, center, trailing };
enum class LayoutDirection { leftToRight, rightToLeft };
// How a resizable image or an aspect-ratio frame meets a proposal: inside it, or covering it.
enum class ContentMode { fit, fill };
// Corners of a rounded rectangle: a circular arc, or a curve that blends into the edges.
enum class RoundedCornerStyle { circular, continuous };
// automatic is the desktop's bordered push button; plain draws the label alone.
enum class ButtonStyle { automatic, bordered, borderless, plain };
enum class ProgressViewStyle { automatic, circular, linear };
enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
enum class FontDesign { standard, serif, rounded, monospaced };

}  // namespace sys
