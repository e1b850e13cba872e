#pragma once

#include <memory>
#include <optional>

#include <QWidget>

#include "app/shell/home_books.h"

class QLabel;
class QPushButton;
class QProgressBar;
class QStackedLayout;
class QTimer;

namespace app {

// The home screen's state holder: opens the data in its stages on a worker
// thread, shows the progress, the failure with its start-up code and a
// retry, and owns the one Ledger of the running application.
class AccountingHome : public QWidget {
    Q_OBJECT

public:
    explicit AccountingHome(QWidget* parent = nullptr);
    ~AccountingHome() override;

    // Opens (again) from the first stage; the result applies when it arrives.
    void load();

    bool loading() const { return loading_; }
    const std::optional<Ledger>& ledger() const { return ledger_; }
    const HomeBooks& books() const { return books_; }
    // The text of the last short notice (kept for tests and accessibility).
    QString lastNotice() const;

    // A short message at the bottom edge for two seconds.
    void notice(const QString& text);

signals:
    void opened();
    void openingFailed(const QString& diagnosticCode);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeNotice();
    void apply(OpeningResult result);
    void retranslate();
    void updateBody();

    std::optional<Ledger> ledger_;
    HomeBooks books_;
    bool loading_ = true;
    QStackedLayout* body_ = nullptr;
    QWidget* progressPage_ = nullptr;
    QWidget* retryPage_ = nullptr;
    QWidget* homePage_ = nullptr;
    QPushButton* retryButton_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* noticeLabel_ = nullptr;
    QTimer* noticeTimer_ = nullptr;
    std::size_t languageListener_ = 0;
};

// The root view: the application frame around the home screen; follows the
// selected language (font and texts).
class AccountingApp : public QWidget {
    Q_OBJECT

public:
    explicit AccountingApp(QWidget* parent = nullptr);
    ~AccountingApp() override;
    AccountingHome* home() const { return home_; }

private:
    void applyLanguage();
    AccountingHome* home_;
    std::size_t languageListener_ = 0;
};

} // namespace app
