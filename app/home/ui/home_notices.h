#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QTimer;
class QWidget;

namespace app {

// The short notices of the home screen, one at a time for two seconds over
// its bottom edge, outside its layout: a bottom one beside the page zoom's
// button, a floating one above the bottom navigation.
class HomeNotices : public QObject {
    Q_OBJECT

public:
    enum class Kind { bottom, floating };

    // bottomBar: what a floating notice keeps clear of while it is shown.
    HomeNotices(QWidget* host, QWidget* bottomBar);

    // A short message at the bottom edge.
    void notice(const QString& text);
    // A floating notice replaces the one shown and floats above the bottom
    // edge, at most 360 wide and 16 clear of each side.
    void show(const QString& text, Kind kind);
    // The text of the last notice (kept for tests and accessibility).
    QString last() const;
    // What a bottom notice keeps clear of (none: the whole width).
    void keepClearOf(QWidget* zoomButton) { zoomButton_ = zoomButton; }
    // The host was resized.
    void followResize();

private:
    void place();

    QWidget* host_;
    QWidget* bottomBar_;
    QWidget* zoomButton_ = nullptr;
    QLabel* label_;
    QTimer* timer_;
    Kind kind_ = Kind::bottom;
};

} // namespace app
