#pragma once

#include <functional>
#include <memory>

#include <QObject>

namespace app {

// Runs a view's retranslation whenever the selected language changes. The
// language may change on any thread; the call is always made on the thread
// of this object (the UI thread), and never after it is destroyed.
class LanguageScope : public QObject {
    Q_OBJECT

public:
    LanguageScope(QObject* parent, std::function<void()> retranslate);
    ~LanguageScope() override;

signals:
    void languageChanged();

private:
    struct Relay;
    std::shared_ptr<Relay> relay_;
    std::size_t listener_ = 0;
    std::function<void()> retranslate_;
};

} // namespace app
