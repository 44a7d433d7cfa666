#pragma once
// The launcher panel's Qt widgets, assembled and driven through LauncherSurface: the panel window, the search
// icon and field, the separator, the result list, the drop target with its overlay, and the lazily made info bar,
// toast and argument bar. Key presses, drops and loss of activation go back to the controller.

#include <memory>

#include <QLabel>
#include <QObject>
#include <QPointer>

#include "quorvel_app/kit/panel_toast_view.hpp"
#include "quorvel_app/launcher/surface.hpp"
#include "quorvel_app/launcher_views/argument_bar.hpp"
#include "quorvel_app/launcher_views/drop_target.hpp"
#include "quorvel_app/launcher_views/icon_source.hpp"
#include "quorvel_app/launcher_views/info_bar.hpp"
#include "quorvel_app/launcher_views/launcher_panel.hpp"
#include "quorvel_app/launcher_views/result_list.hpp"
#include "quorvel_app/launcher_views/search_field.hpp"

namespace quorvel_app::launcher_views {

class QtLauncherSurface : public QObject, public launcher::LauncherSurface {
  Q_OBJECT
 public:
  // `timers` run the toast's hide; without `icons` every row shows its kind symbol.
  explicit QtLauncherSurface(Timers& timers, std::shared_ptr<IconSource> icons = nullptr);
  ~QtLauncherSurface() override;

  void setEvents(std::weak_ptr<launcher::LauncherEvents> events) override;

  bool isVisible() const override;
  bool isKey() const override;
  launcher::Rect frame() const override;
  void setFrame(const launcher::Rect& frame) override;
  bool prefersReducedMotion() const override;
  void setAlpha(double alpha) override;
  void fadeIn(double seconds, std::function<void()> done) override;
  void present(launcher::Field field) override;
  void orderOut() override;
  void displayNow() override;
  void setAppearance(Appearance appearance) override;
  void applyLayout(const launcher::PanelLayout& layout) override;
  void ensureSearchIcon() override;
  std::optional<launcher::TintGeometry> tintGeometry() const override;

  std::string searchText() const override;
  void setSearchText(const std::string& text) override;
  void setSearchFieldHidden(bool hidden) override;
  void moveSearchCaretToEnd() override;
  void selectAllSearchText() override;
  launcher::FieldState fieldState(launcher::Field field) const override;
  std::optional<launcher::Field> focusedField() const override;
  void focus(launcher::Field field) override;
  void copySelection(launcher::Field field) override;
  void insertText(launcher::Field field, const std::string& text) override;
  void clearUndo() override;

  void showArgumentBar(const std::string& title) override;
  void hideArgumentBar() override;
  std::string argumentText() const override;

  void warmUpRows(int count) override;
  void updateList(const std::vector<Item>& items, std::int64_t maxResults, int selected) override;
  void selectRow(int row) override;
  void setShowsActionHint(bool shows) override;
  void refreshRunning() override;
  std::optional<launcher::ItemAction> runActionsMenu(int row,
                                                     const std::vector<launcher::ActionMenuEntry>& entries) override;

  void showInfoBar(const std::string& message) override;
  void hideInfoBar() override;
  void showToast(const std::string& text) override;
  void hideToast() override;

  // For tests and screenshots.
  LauncherPanel* panel() const { return panel_; }
  SearchField* searchField() const { return search_; }
  QLabel* searchIcon() const { return searchIcon_; }
  ResultListView* list() const { return list_; }
  DropTargetView* content() const { return content_; }
  InfoBarView* infoBar() const { return infoBar_; }
  ArgumentBar* argumentBar() const { return argumentBar_; }
  kit::PanelToastView* toast() const { return toast_; }
  const LauncherStyle& style() const { return style_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  SearchField* fieldWidget(launcher::Field field) const;
  void applyStyleToAll();
  void paintSearchIcon();
  void placeToast();

  std::shared_ptr<IconSource> icons_;
  std::weak_ptr<launcher::LauncherEvents> events_;
  LauncherStyle style_;
  launcher::PanelLayout layout_;
  QPointer<LauncherPanel> panel_;
  DropTargetView* content_ = nullptr;
  QLabel* searchIcon_ = nullptr;
  SearchField* search_ = nullptr;
  QWidget* separator_ = nullptr;
  ResultListView* list_ = nullptr;
  InfoBarView* infoBar_ = nullptr;
  kit::PanelToastView* toast_ = nullptr;
  Timers& timers_;
  ArgumentBar* argumentBar_ = nullptr;
  bool compositing_ = false;
  bool forwardingKey_ = false;  // a key that reached the panel is on its way to the field
};

}  // namespace quorvel_app::launcher_views
