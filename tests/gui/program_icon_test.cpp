// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon: every hicolor size for the windows, drawn crisp at each size with a transparent
// margin, and an SVG of the same shapes.
#include <gtest/gtest.h>

#include <QAction>
#include <QXmlStreamReader>

#include "app/program_icon.h"
#include "app/support_window.h"
#include "tests/gui/scripted_services.h"

namespace vitrello::testing {
namespace {

TEST(ProgramIcon, TheWindowsHaveEverySize) {
  WindowHarness harness;
  GIFForm& form = harness.Form();
  form.mnuTechSupport->trigger();
  ASSERT_NE(form.SupportWindow(), nullptr);
  for (const QIcon& icon : {form.windowIcon(), form.SupportWindow()->windowIcon()}) {
    QList<QSize> sizes = icon.availableSizes();
    for (int size : kProgramIconSizes) EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
  }
  form.SupportWindow()->close();
}

TEST(ProgramIcon, EachSizeIsDrawnAtThatSizeOverATransparentMargin) {
  for (int size : kProgramIconSizes) {
    QImage image = ProgramIconImage(size);
    ASSERT_EQ(image.size(), QSize(size, size));
    EXPECT_TRUE(image.hasAlphaChannel());
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << size;
    EXPECT_EQ(qAlpha(image.pixel(size - 1, size - 1)), 0) << size;
    EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255) << size;
  }
  // Not one picture scaled: the small sizes are drawn, so they differ from a scaled-down large one.
  QImage scaled = ProgramIconImage(256).scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  EXPECT_NE(ProgramIconImage(16), scaled);
}

TEST(ProgramIcon, TheSvgIsAWellFormedDocumentOfTheCanvasSize) {
  QXmlStreamReader svg(ProgramIconSvg());
  ASSERT_TRUE(svg.readNextStartElement());
  EXPECT_EQ(svg.name(), QString("svg"));
  EXPECT_EQ(svg.attributes().value("viewBox"), QString("0 0 256 256"));
  int shapes = 0;
  while (!svg.atEnd()) {
    if (svg.readNext() == QXmlStreamReader::StartElement && svg.name() != QString("title")) ++shapes;
  }
  EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();
  EXPECT_GT(shapes, 5);
}

}  // namespace
}  // namespace vitrello::testing
