/*
 * Builds the shared body of a vehicle dialog and guards its actions. Inputs are made by key and
 * found again by that key, together with their required flag and hint. An action first passes the
 * busy and required checks, then holds the form busy until it ends, and its failure goes to the
 * error line without touching the inputs. The three ways to act differ in when busy ends: on
 * return, when a finish callback is called, or when the runner answers. Cancel, Escape and the
 * window's close share one path that asks before edits are dropped.
 */
#include "app/vehicles/ui/vehicle_form_frame.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/shell/ui/qt_text.h"
#include "app/i18n/app_language.h"
#include "app/i18n/formats.h"
#include "app/i18n/refusal.h"
#include "app/shell/date_input.h"
#include "app/shell/text_editing.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/date_picker.h"
#include "app/shell/ui/discard_question.h"
#include "app/shell/ui/ime_line_edit.h"
#include "app/store/ui/page_context.h"
#include "app/vehicles/mileage.h"
#include "app/shell/failure.h"
#include "core/errors.h"
#include "core/text.h"

namespace app {

namespace {
} // namespace

QString fillThisField() { return qs(app::tr("Preencha este campo.")); }

// The dialog is kept by reference and must outlive this frame. Only the cancel button is connected
// here; what a click on the save button does is left to the code that takes it from saveButton().
VehicleFormFrame::VehicleFormFrame(QDialog& dialog, QWidget* parent) : QWidget(parent), dialog_(dialog) {
    auto* outer = new QVBoxLayout(this);
    auto* scroll = scroll_ = new QScrollArea(this);
    scroll->setObjectName("vehicle-form-scroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    body_ = new QVBoxLayout(inner);
    scroll->setWidget(inner);
    // As wide as a desktop form, or the phone's width; the fields reflow
    // rather than scroll sideways.
    scroll->setMinimumWidth(dialogBodyWidth(dialog.parentWidget(), 620));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll, 1);
    error_ = new QLabel(this);
    error_->setObjectName("vehicle-form-error");
    error_->setWordWrap(true);
    error_->setStyleSheet("color:#C62828;");
    error_->hide();
    outer->addWidget(error_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(qs(app::tr("Cancelar")), this);
    cancel_->setObjectName("vehicle-form-cancel");
    save_ = new QPushButton(qs(app::tr("Salvar")), this);
    save_->setObjectName("vehicle-form-save");
    save_->setDefault(true);
    saveText_ = save_->text();
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    outer->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &VehicleFormFrame::cancel);
    dialog_.installEventFilter(this);
    asksBeforeDiscard(dialog_);
}

QLineEdit* VehicleFormFrame::input(const std::string& key, const QString& label, InputOptions options) {
    // A known key returns its field at once, so the label and options of a later call, the value
    // included, have no effect.
    for (const auto& [known, field] : inputs_) {
        if (known == key) return field;
    }
    auto* caption = new QLabel(label, this);
    auto* field = new QLineEdit(this);
    field->setObjectName(qs("vehicle-field-" + key));
    const bool mileage = key == "mileage";
    // Eight digits with two separators take 10 characters, so a ninth digit still fits in 12 and
    // reaches the formatter, which refuses it. The limit is set before the text, so a longer
    // starting value is cut to it.
    field->setMaxLength(mileage ? 12 : options.max);
    if (mileage) {
        field->setText(qs(formatMileage(options.value.toStdString())));
        ImeLineEdit::attach(field, numberFormatters({std::make_shared<MileageFormatter>()}));
    } else {
        field->setText(options.value);
        if (options.money) {
            // The program's amount input: pasted separators and yen signs,
            // full-width digits of an input method.
            ImeLineEdit::attach(field, numberFormatters({std::make_shared<AmountInputFormatter>(
                                           std::size_t(options.max), false, AmountOverflow::cut)}));
            field->setInputMethodHints(Qt::ImhDigitsOnly);
        } else if (options.digits) {
            ImeLineEdit::attach(field, numberFormatters({std::make_shared<DigitsOnlyFormatter>(options.max)}));
            field->setInputMethodHints(Qt::ImhDigitsOnly);
        }
    }
    auto* hint = new QLabel(this);
    hint->setStyleSheet("color:#C62828;");
    hint->hide();
    body_->addWidget(caption);
    body_->addWidget(field);
    body_->addWidget(hint);
    // Shown and hidden with its field.
    field->setProperty("vehicleCaption", QVariant::fromValue<QObject*>(caption));
    // textEdited fires for the user's typing but not for setText, so filling a field from code
    // neither marks the form as edited nor raises a hint.
    connect(field, &QLineEdit::textEdited, this, &VehicleFormFrame::markEdited);
    // The required flag is looked up at each edit, since it is stored only further down. Clearing
    // a required field shows its hint at once, and the next character hides it.
    connect(field, &QLineEdit::textEdited, hint, [hint, this, key] {
        if (required_[key] && text(key).empty()) {
            hint->setText(fillThisField());
            hint->show();
        } else {
            hint->hide();
        }
    });
    inputs_.emplace_back(key, field);
    required_[key] = options.required;
    hints_[key] = hint;
    lock(field);
    return field;
}

std::string VehicleFormFrame::text(const std::string& key) const {
    for (const auto& [known, field] : inputs_) {
        if (known != key) continue;
        const std::string raw = field->text().toStdString();
        // The separators are display only: 12.345 reads as 12345, whichever separator the language
        // uses.
        if (key != "mileage") return core::trim(raw);
        std::string digits;
        for (char c : raw) {
            if (c >= '0' && c <= '9') digits.push_back(c);
        }
        return digits;
    }
    // An unknown key reads like an empty input.
    return {};
}

std::int64_t VehicleFormFrame::number(const std::string& key) const {
    const std::string typed = text(key);
    if (typed.empty()) return 0;
    const YenReading reading = readWholeYen(typed);
    // Throws, so call it inside an action or a build function, where the guard turns the refusal
    // into the error line.
    if (const auto problem = yenFormatProblem(reading)) throw Refusal::worded(*problem);
    return reading.ok() ? reading.value : 0;
}

void VehicleFormFrame::showInput(const std::string& key, bool shown) {
    for (const auto& [known, field] : inputs_) {
        if (known != key) continue;
        field->setVisible(shown);
        if (auto* caption = qobject_cast<QWidget*>(field->property("vehicleCaption").value<QObject*>())) {
            caption->setVisible(shown);
        }
        // A hidden input must not leave its hint behind. Showing it again does not bring the hint
        // back; the next required check does.
        if (!shown) hints_[key]->hide();
    }
}

// The button reads and writes the caller's date through the pointer, so that date must live as
// long as the button can be clicked.
QPushButton* VehicleFormFrame::dateButton(const QString& label, core::DateTime* date, bool future) {
    auto* button = new QPushButton(this);
    const auto show = [button, label, date] { button->setText(label + ": " + qs(reportDate(*date))); };
    show();
    connect(button, &QPushButton::clicked, this, [this, button, date, future, show] {
        // Without future the latest day is today, taken at each click and not when the button was
        // made.
        const QDate latest = future ? QDate(2100, 1, 1) : QDate::currentDate();
        const std::optional<QDate> picked = pickCalendarDate(this, QDate(1900, 1, 1), latest, localDay(*date));
        if (!picked) return;
        *date = startOfLocalDay(*picked);
        markEdited();
        show();
    });
    body_->addWidget(button);
    lock(button);
    return button;
}

// The widget is held by plain pointer and must stay alive as long as the form can turn busy. The
// signals chosen come from the user's choice: setCurrentIndex and setChecked from code do not
// count as edits. A button that is not checkable is only locked, so dateButton marks its own edit.
void VehicleFormFrame::lock(QWidget* widget) {
    locked_.push_back(widget);
    if (auto* choice = qobject_cast<QComboBox*>(widget)) {
        connect(choice, &QComboBox::activated, this, &VehicleFormFrame::markEdited);
    } else if (auto* option = qobject_cast<QAbstractButton*>(widget); option && option->isCheckable()) {
        connect(option, &QAbstractButton::clicked, this, &VehicleFormFrame::markEdited);
    }
}

void VehicleFormFrame::cancel() {
    if (busy_) return;
    if (edited_ && !discarding_) {
        // The form may be destroyed while the question is open, so no member is touched before
        // this pointer is checked. The focused widget is remembered beforehand because the
        // question takes the focus.
        const QPointer<VehicleFormFrame> alive(this);
        const QPointer<QWidget> working = QApplication::focusWidget();
        const bool discard = confirmDiscard(&dialog_);
        if (!alive) return;
        if (!discard) {
            // Back to the field the user was in.
            dialog_.activateWindow();
            if (working && dialog_.isAncestorOf(working)) working->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // Set before reject so that the event filter lets through a close event that follows, instead
    // of asking a second time.
    discarding_ = true;
    dialog_.reject();
}

void VehicleFormFrame::setError(const QString& text) {
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
}

QString VehicleFormFrame::error() const { return error_->isVisible() ? error_->text() : QString(); }

void VehicleFormFrame::setSaveText(const QString& text) {
    saveText_ = text;
    // While busy the button keeps its saving text; the new one appears when busy ends.
    if (!busy_) save_->setText(text);
}

void VehicleFormFrame::setBusy(bool busy) {
    // A second setBusy(true) would record the controls as already disabled, and they would stay
    // disabled afterwards. The check also makes a repeated setBusy(false) harmless, which
    // performThen relies on.
    if (busy == busy_) return;
    busy_ = busy;
    // A control the form keeps disabled (the purpose of a stored vehicle)
    // stays so when the busy time ends.
    if (busy) {
        enabledBefore_.clear();
        for (QWidget* widget : locked_) {
            enabledBefore_.push_back(widget->isEnabled());
            widget->setEnabled(false);
        }
    } else {
        for (std::size_t i = 0; i < locked_.size(); ++i) {
            // A widget locked during the busy time has no recorded state and ends up enabled.
            locked_[i]->setEnabled(i < enabledBefore_.size() ? enabledBefore_[i] : true);
        }
    }
    cancel_->setEnabled(!busy);
    save_->setEnabled(!busy);
    save_->setText(busy ? qs(app::tr("Salvando…")) : saveText_);
}

void VehicleFormFrame::scrollIntoView(QWidget* field) {
    // The field lands a little below the top, so its label stays in sight;
    // the hint it has just shown must be laid out before positions count.
    scroll_->widget()->layout()->activate();
    QScrollBar* bar = scroll_->verticalScrollBar();
    const int top = field->mapTo(scroll_->widget(), QPoint(0, 0)).y();
    // A field at 500 in a viewport 400 high gives 500 - 60 = 440, then kept within the bar's
    // range.
    const int target = std::clamp(top - static_cast<int>(0.15 * scroll_->viewport()->height()), bar->minimum(),
                                  bar->maximum());
    if (target == bar->value()) return;
    auto* animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(250);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool VehicleFormFrame::requiredFilled() {
    QLineEdit* first = nullptr;
    for (const auto& [key, field] : inputs_) {
        // isHidden tells whether the field itself was hidden, so the check does not depend on the
        // dialog being on screen. An input hidden by showInput is never asked for.
        const bool empty = required_[key] && !field->isHidden() && text(key).empty();
        hints_[key]->setText(fillThisField());
        hints_[key]->setVisible(empty);
        // Every hint is refreshed in the same pass, but the focus goes to the first empty field in
        // the order the inputs were made.
        if (empty && !first) first = field;
    }
    if (!first) return true;
    scrollIntoView(first);
    first->setFocus();
    return false;
}

QString VehicleFormFrame::failureText() const {
    return failureText_.isEmpty()
               ? qs(app::tr("Não foi possível salvar. Os campos foram mantidos."))
               : failureText_;
}

void VehicleFormFrame::showFailure(const std::exception_ptr& failure) {
    setError(qs(reportFailure("tolvek.vehicles", "a vehicle form action", failure, failureText().toStdString())));
}

void VehicleFormFrame::perform(const std::function<void()>& action) {
    // Busy is tested first, so a second click during a save changes neither hints nor focus.
    if (busy_ || !requiredFilled()) return;
    setError({});
    setBusy(true);
    QPointer<VehicleFormFrame> alive(this);
    try {
        action();
    } catch (...) {
        if (alive) showFailure(std::current_exception());
    }
    // The action may have closed and destroyed the form, hence the check before busy is lifted.
    if (alive) setBusy(false);
}

void VehicleFormFrame::performThen(const std::function<bool(Finish finish)>& start) {
    if (busy_ || !requiredFilled()) return;
    setError({});
    setBusy(true);
    const QPointer<VehicleFormFrame> self(this);
    // The callback holds a guarded pointer, so it may be called after the form is gone. Busy ends
    // before the failure is shown.
    const Finish finish = [self](const std::exception_ptr& failure) {
        if (!self) return;
        self->setBusy(false);
        if (failure) self->showFailure(failure);
    };
    bool began = false;
    try {
        began = start(finish);
    } catch (...) {
        if (self) showFailure(std::current_exception());
    }
    // Reached with began false when start declined or threw. If finish has already run, busy is
    // off and this does nothing.
    if (!began && self) setBusy(false);
}

void VehicleFormFrame::performOnRunner(BackgroundRunner& runner, const std::function<StoreCall()>& build,
                                       std::function<void()> done) {
    if (busy_ || !requiredFilled()) return;
    setError({});
    StoreCall call;
    try {
        call = build();
    } catch (...) {
        showFailure(std::current_exception());
        return;
    }
    // An empty call means there is nothing to store: the form stays open and never turns busy.
    if (!call) return;
    setBusy(true);
    store(runner, std::move(call), std::move(done));
}

void VehicleFormFrame::store(BackgroundRunner& runner, StoreCall call, std::function<void()> done) {
    const QPointer<VehicleFormFrame> self(this);
    const QPointer<BackgroundRunner> held(&runner);
    // The failure text is fixed when the save starts; a later setFailureText does not affect it.
    const std::string failure = failureText().toStdString();
    // call is passed without being moved, because it is needed again below when the runner is
    // taken.
    const bool started = runner.runWriting(
        this, call, failure,
        [self, failure](const std::string& message) {
            if (!self) return;
            self->setBusy(false);
            // The fallback text is already translated and is shown as it is; other messages are
            // translated here.
            self->setError(message == failure ? qs(failure) : qs(app::tr(message)));
        },
        [self, held, done] {
            if (!self || !held) return;
            // Done as the save returns: the runner stays busy until the books
            // brought up to it are shown, so nothing starts on the rows it
            // changed meanwhile.
            self->setBusy(false);
            if (done) done();
        });
    if (started) return;
    // Another action holds the runner: the save follows it.
    runner.whenFree(this, [self, held, call = std::move(call), done = std::move(done)] {
        if (self && held) self->store(*held, call, done);
    });
}

bool VehicleFormFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &dialog_ && !discarding_) {
        // Escape is caught even without edits, and cancel then closes at once. A close event with
        // no edits and no save running passes through untouched.
        const bool escape = event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
        // A save on its way cannot be cancelled: the dialog stays until it
        // answers. Otherwise Escape and the window's close are a Cancel.
        if (escape || (event->type() == QEvent::Close && (busy_ || edited_))) {
            event->ignore();
            // The question opens after the close event has been answered.
            if (!busy_) QMetaObject::invokeMethod(this, &VehicleFormFrame::cancel, Qt::QueuedConnection);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace app
