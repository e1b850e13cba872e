#pragma once

#include <QToolButton>

class QActionGroup;

namespace app {

class LanguageScope;

// The language menu of the home screen: a globe button with the six
// languages, enabled once the data folder's language storage is known and
// while the screen allows it.
class LanguageButton : public QToolButton {
    Q_OBJECT

public:
    explicit LanguageButton(bool enabled = true, QWidget* parent = nullptr);

    void setAllowed(bool allowed);
    bool allowed() const { return allowed_; }
    // Re-reads the enabled state and the current language.
    void refresh();
    // Saves and selects a language as the menu does.
    void choose(const QString& code);

signals:
    // A short notice for the screen (also posted to the page's notice area).
    void notice(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool allowed_;
    QActionGroup* group_;
    LanguageScope* language_;
};

} // namespace app
