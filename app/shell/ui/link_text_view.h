#pragma once

#include <functional>

#include <QLabel>

class QUrl;

namespace app {

// Text whose web addresses are links that open in the system's browser.
class LinkText : public QLabel {
    Q_OBJECT

public:
    // How links are opened; false when nothing opened them.
    using Opener = std::function<bool(const QUrl&)>;
    // The system's default way.
    static Opener systemOpener();

    // An empty opener is the system's.
    explicit LinkText(const QString& text = {}, QWidget* parent = nullptr, Opener opener = {});

    void setLinkedText(const QString& text);
    QString plainText() const { return plain_; }

signals:
    // A short notice for the page (also posted to the page's notice area).
    void notice(const QString& text);

private:
    void open(const QString& address);

    QString plain_;
    Opener opener_;
};

} // namespace app
