#pragma once

#include <filesystem>
#include <string>

class QImage;
class QWidget;

namespace quorvel_app::screenshot_testing {

// Saves what `widget` shows, once its pending layouts are done, as `name`.png below the build tree's screenshots
// folder (never the source tree); `name` may begin with a folder ("manager/editor-whole-form"). Answers the file,
// or an empty path when it could not be written.
std::filesystem::path saveScreenshot(QWidget& widget, const std::string& name);
// The same for a picture a test has painted itself.
std::filesystem::path saveScreenshot(const QImage& image, const std::string& name);

}  // namespace quorvel_app::screenshot_testing
