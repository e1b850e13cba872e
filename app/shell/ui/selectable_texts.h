#pragma once

#include <QObject>

class QWidget;

namespace app {

// Makes every label inside a screen selectable with the mouse (so that any
// text can be copied with Ctrl+C), also labels built later: each is set as
// it is shown. Lives as long as the screen.
class SelectableTexts : public QObject {
public:
    explicit SelectableTexts(QWidget* screen);
    ~SelectableTexts() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* screen_;
};

} // namespace app
