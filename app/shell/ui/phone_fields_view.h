#pragma once

#include <map>
#include <string>

#include <QLineEdit>
#include <QWidget>

class QLabel;

namespace app {

class LanguageScope;

// A line edit that draws a red border while its value has a problem.
class ProblemLineEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool problem READ hasProblem WRITE setProblem)

public:
    using QLineEdit::QLineEdit;
    bool hasProblem() const { return problem_; }
    void setProblem(bool problem);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool problem_ = false;
};

// The three-part telephone number ("tel1", "tel2", "tel3") with its title and
// the first problem of the parts below.
class PhoneFields : public QWidget {
    Q_OBJECT

public:
    explicit PhoneFields(QWidget* parent = nullptr);

    QLineEdit* part(const std::string& key) const;
    std::map<std::string, std::string> parts() const;
    void setParts(const std::map<std::string, std::string>& parts);

signals:
    // After every edit of a part.
    void changed();

private:
    void refresh();

    QLabel* title_;
    QLabel* problem_;
    std::map<std::string, ProblemLineEdit*> fields_;
    LanguageScope* language_;
};

} // namespace app
