/*
 * Checks that shown windows are fitted to the screen's available area. A window sized far beyond
 * the screen ends up smaller than the area and placed inside it, while a window that fits keeps
 * the size it was given.
 */
#include "ui/ScreenFit.h"

#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace envio {
namespace {

// The application object of the window tests watches every window as the program's does.
TEST(ScreenFit, AWindowDesignedLargerThanTheScreenOpensWithinItsAvailableArea) {
    QWidget window;
    window.resize(5000, 4000);
    window.move(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect area = window.screen()->availableGeometry();
    EXPECT_LT(window.width(), area.width());
    EXPECT_LT(window.height(), area.height());
    EXPECT_TRUE(area.contains(window.frameGeometry().topLeft()));
    // The right edge may pass the area by up to 16 pixels.
    EXPECT_LE(window.frameGeometry().right(), area.right() + 16);
}

TEST(ScreenFit, AWindowThatFitsKeepsItsSize) {
    QWidget window;
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A window that fits keeps the size it was given.
    EXPECT_EQ(window.size(), QSize(300, 200));
}

} // namespace
} // namespace envio
