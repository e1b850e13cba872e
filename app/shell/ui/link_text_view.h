#pragma once

#include <functional>

#include <QLabel>

class QUrl;

namespace app {

// Text whose web addresses are links that open in the system's browser.
class LinkText : public QLabel {
    Q_OBJECT

public:
    explicit LinkText(const QString& text = {}, QWidget* parent = nullptr);

    void setLinkedText(const QString& text);
    QString plainText() const { return plain_; }

    // How links are opened (the system's default way unless replaced).
    using Opener = std::function<bool(const QUrl&)>;
    static void setOpener(Opener opener);

signals:
    // A short notice for the page (also posted to the page's notice area).
    void notice(const QString& text);

private:
    void open(const QString& address);

    QString plain_;
};

} // namespace app
