#pragma once

#include <QWidget>

#include "app/shell/app_info.h"

class QVBoxLayout;

namespace app {

class ScrollToTopList;

// A help or legal page: its title and sections in one scrolling column,
// following the selected language.
class AppInfoPage : public QWidget {
    Q_OBJECT

public:
    explicit AppInfoPage(AppInfo page, QWidget* parent = nullptr);

    AppInfo page() const { return page_; }
    ScrollToTopList* list() const { return list_; }

private:
    void rebuild();

    AppInfo page_;
    QVBoxLayout* layout_;
    ScrollToTopList* list_ = nullptr;
};

} // namespace app
