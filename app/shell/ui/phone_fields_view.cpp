/*
 * Builds a row of line edits, one for each entry of phoneParts, under a title and above a line of
 * problem text. A text change, by typing or by setParts, runs refresh, which marks each field by
 * its own value and shows the first problem of the whole number. The changed signal follows the
 * user's edits alone, so filling in values from code does not look like an edit.
 */
#include "app/shell/ui/phone_fields_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/shell/date_input.h"
#include "app/shell/phone_fields.h"
#include "app/shell/ui/ime_line_edit.h"
#include "app/shell/ui/language_scope.h"

namespace app {
namespace {

const QColor kProblemColour(0xD3, 0x2F, 0x2F);

} // namespace

void ProblemLineEdit::setProblem(bool problem) {
    // refresh calls this for each field after each text change, so an unchanged state must not
    // cost a repaint.
    if (problem_ == problem) return;
    problem_ = problem;
    update();
}

void ProblemLineEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (!problem_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kProblemColour, 1.5));
    // Inset by 0.75, half the pen's width of 1.5, so the whole stroke lies inside the widget and
    // is not clipped at its edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
}

PhoneFields::PhoneFields(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("phone-title"));
    column->addWidget(title_);

    auto* row = new QHBoxLayout;
    ProblemLineEdit* previous = nullptr;
    for (const PhonePart& phonePart : phoneParts) {
        if (previous) row->addWidget(new QLabel(QStringLiteral("-"), this));
        auto* field = new ProblemLineEdit(this);
        field->setObjectName(QStringLiteral("profile-") + QString::fromUtf8(phonePart.key));
        field->setPlaceholderText(QString::fromUtf8(phonePart.hint));
        field->setAlignment(Qt::AlignCenter);
        field->setInputMethodHints(Qt::ImhPreferNumbers);
        ImeLineEdit::attach(field, {std::make_shared<ImeSafeFormatter>()});
        row->addWidget(field, 1);
        if (previous) {
            // The "next" action of the keyboard moves on to the following part.
            connect(previous, &QLineEdit::returnPressed, field, [field] { field->setFocus(Qt::TabFocusReason); });
        }
        // textChanged also follows setText, while textEdited comes from the user's typing alone.
        connect(field, &QLineEdit::textChanged, this, &PhoneFields::refresh);
        connect(field, &QLineEdit::textEdited, this, &PhoneFields::changed);
        fields_[phonePart.key] = field;
        previous = field;
    }
    column->addLayout(row);

    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("phone-problem"));
    QFont small = problem_->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    problem_->setFont(small);
    problem_->setStyleSheet(QStringLiteral("color: %1;").arg(kProblemColour.name()));
    column->addWidget(problem_);

    // Comes after the labels and the fields, which refresh uses without a null check.
    language_ = new LanguageScope(this, [this] { refresh(); });
    refresh();
}

QLineEdit* PhoneFields::part(const std::string& key) const {
    auto it = fields_.find(key);
    return it == fields_.end() ? nullptr : it->second;
}

std::map<std::string, std::string> PhoneFields::parts() const {
    std::map<std::string, std::string> out;
    for (const auto& [key, field] : fields_) out[key] = field->text().toStdString();
    return out;
}

// A key missing from the map empties its field, and a key without a field is ignored. Each setText
// that alters a text runs refresh, so earlier runs may see a mix of old and new parts and the last
// one settles the display.
void PhoneFields::setParts(const std::map<std::string, std::string>& parts) {
    for (const auto& [key, field] : fields_) {
        auto it = parts.find(key);
        field->setText(it == parts.end() ? QString() : QString::fromStdString(it->second));
    }
}

void PhoneFields::refresh() {
    title_->setText(QString::fromStdString(phoneTitle()));
    for (const auto& [key, field] : fields_) field->setProblem(phonePartProblem(field->text().toStdString()).has_value());
    const auto first = firstPhoneProblem(parts());
    problem_->setVisible(first.has_value());
    problem_->setText(first ? QString::fromStdString(first->text()) : QString());
}

} // namespace app
