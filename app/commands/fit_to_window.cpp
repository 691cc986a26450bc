// SPDX-License-Identifier: GPL-3.0-or-later
// View > Fit to Window (Ctrl+9): the whole picture in the largest viewport the window gives, without
// bars; a small picture grows by whole steps of pixels, at most 16 screen pixels an image pixel.
#include "app/main_window.h"

namespace vitrello {

void GIFForm::mnuFitToWindowClick() {
  const Image& picture = ShownPicture();
  const auto width = static_cast<std::int64_t>(ViewportMaxWidth() / Twips().PerPixelX());
  const auto height = static_cast<std::int64_t>(ViewportMaxHeight() / Twips().PerPixelY());
  SetViewZoom(FitZoom(picture.width, picture.height, width, height), QPointF(0, 0));
}

}  // namespace vitrello
