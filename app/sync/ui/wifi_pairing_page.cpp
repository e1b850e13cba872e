/*
 * Shows the dialog in which devices are linked and unlinked. Its rows are thrown away and built
 * again from the engine's state whenever the engine reports a change or an action starts or ends.
 * What must outlive the rows, such as the typed PIN, the last error and the busy flag, is
 * therefore kept in the page and not in the widgets. Loading, inviting, finding by PIN and
 * unlinking go through run(), which admits one action at a time and turns failures into a message;
 * approving calls the engine directly. After a rebuild the window is fitted to its new content.
 */
#include "app/sync/ui/wifi_pairing_page.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/sync/qr_codes.h"
#include "app/sync/ui/qr_library.h"
#include "app/sync/sync_frames.h"
#include "app/sync/ui/qr_scanner.h"
#include "app/sync/ui/unified_sync.h"
#include "app/shell/failure.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/scroll_to_top_list.h"
#include "core/errors.h"

namespace app::sync {

namespace {

QString qsWifiPairingPage(const std::string& text) { return QString::fromStdString(text); }

QLabel* wrapped(const std::string& text, QWidget* parent) {
    auto* label = new QLabel(qsWifiPairingPage(text), parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Copies the drawing pixel for pixel at its small size; rebuild() enlarges it for the screen. A
// drawing without width gives a null image.
QImage pairingQrImage(const std::string& text) {
    const GrayImage drawn = drawQr(qrModules(text), 1);
    if (drawn.width == 0) return {};
    QImage image(drawn.width, drawn.height, QImage::Format_RGB32);
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            // Pixels lie row after row: in a drawing 21 wide, x 3 and y 2 is index 2 * 21 + 3 =
            // 45. The one grey value serves as red, green and blue.
            const int value = drawn.pixels[std::size_t(y) * std::size_t(drawn.width) + std::size_t(x)];
            image.setPixel(x, y, qRgb(value, value, value));
        }
    }
    return image;
}

WifiPairingPage::WifiPairingPage(RazEvudo& engine, std::string profile, std::string usage, QWidget* parent)
    : QDialog(parent), engine_(engine), profile_(std::move(profile)), usage_(std::move(usage)),
      initialRevision_(engine.pairingRevision()) {
    setWindowTitle(qsWifiPairingPage(app::tr("Vincular aparelhos")));
    auto* outer = new QVBoxLayout(this);
    auto* content = new QWidget;
    content->setMaximumWidth(560);
    column_ = new QVBoxLayout(content);
    auto* scroll = new ScrollToTopList(QMargins(), {content}, this);
    scroll->setObjectName("pairing-list");
    // One column at most 560 wide, in the middle of a wider window.
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    outer->addWidget(scroll);
    connect(&engine_, &RazEvudo::changed, this, [this] {
        // A revision other than the one at opening means the pairing has changed, and the page
        // closes as accepted. It does so only while it is the active modal window; with another
        // dialog on top it is just redrawn, and a later change signal can still close it.
        if (engine_.pairingRevision() != initialRevision_ && QApplication::activeModalWidget() == this) {
            accept();
            return;
        }
        rebuild();
    });
    // run() builds the rows before it starts the load, so the page has content while the engine is
    // still working.
    run([this](RazEvudo::Done done) { engine_.loadPairing(std::move(done)); });
}

// Starts an engine action unless one is under way, in which case the call is dropped without a
// message. busy_ is set before the rebuild so that the new buttons come out disabled and the
// progress bar appears. The action has to call the Done it is given, or throw; otherwise busy_
// stays set and no further action can start.
void WifiPairingPage::run(const std::function<void(RazEvudo::Done)>& action) {
    if (busy_) return;
    busy_ = true;
    error_.clear();
    rebuild();
    const QPointer<WifiPairingPage> self(this);
    // The engine answers on this thread once its store work is done; a page
    // closed meanwhile is left alone.
    auto finished = [self](std::exception_ptr failure) {
        if (!self) return;
        // The error text and the flag are both settled before the rebuild, which reads them to
        // show the message and enable the buttons again.
        if (failure) self->failed(failure);
        self->busy_ = false;
        self->rebuild();
    };
    try {
        action(finished);
    } catch (...) {
        // An action that throws before answering ends the same way as one that reports a failure,
        // so busy_ is cleared here too.
        finished(std::current_exception());
    }
}

// Rethrows the stored exception to sort it by type. The engine's event gets only the type name,
// not the failure's own text. A Refusal is reported without a sentence from this page, while other
// exceptions bring one along saying that data and links were kept.
void WifiPairingPage::failed(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Refusal& refusal) {
        engine_.event(std::string("Pairing action failure: ") + refusal.typeName());
        error_ = qsWifiPairingPage(reportFailure("tolvek.sync", "a pairing action"));
    } catch (const std::exception& other) {
        // The cast gives null for exceptions from outside core, and the event then says just
        // "Error".
        const auto* known = dynamic_cast<const core::Error*>(&other);
        engine_.event(std::string("Pairing action failure: ") + (known ? known->typeName() : "Error"));
        error_ = qsWifiPairingPage(reportFailure("tolvek.sync", "a pairing action",
                                  app::tr("Não foi possível abrir a vinculação agora. Tente novamente. Seus "
                                                    "dados e vínculos foram mantidos.")));
    }
}

// Both the scanner and the PIN field end up here. Text that is not a PIN never reaches the engine;
// its error is set outside run(), which would clear it, and so needs its own rebuild.
void WifiPairingPage::findPin(const QString& text) {
    if (!isPin(text.toStdString())) {
        error_ = qsWifiPairingPage(app::tr("Digite os seis números mostrados no outro aparelho."));
        rebuild();
        return;
    }
    run([this, pin = text.toStdString()](RazEvudo::Done done) { engine_.findPairing(pin, std::move(done)); });
}

void WifiPairingPage::scan() {
    QPointer<WifiPairingPage> self(this);
    const std::optional<std::string> pin = scanPairingQr(this);
    // The page may be gone by the time the scan returns, so self is tested before any member is
    // used. A scan without a result changes nothing.
    if (self && pin) findPin(qsWifiPairingPage(*pin));
}

// Asks first, then removes the link through run(). The label is only for the question; the key is
// what tells the engine which link to remove.
void WifiPairingPage::unlink(const std::string& key, const std::string& label) {
    const QVariant answer = showAppDialog(this, [&label](QDialog& dialog) {
        auto* content = new QWidget(&dialog);
        auto* layout = new QVBoxLayout(content);
        QLabel* title = newPageTitle();
        title->setText(qsWifiPairingPage(app::tr("Desvincular aparelho?")));
        layout->addWidget(title);
        layout->addWidget(wrapped(app::tr("Este aparelho deixará de sincronizar com {0}. Os dados contábeis já salvos "
                                          "permanecem. Para voltar a sincronizar, use um novo QR ou PIN. Com três ou "
                                          "mais aparelhos, desvincule também nos outros.",
                                          {label}),
                                  content));
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        auto* cancel = new QPushButton(qsWifiPairingPage(app::tr("Cancelar")), content);
        auto* confirm = new QPushButton(qsWifiPairingPage(app::tr("Desvincular")), content);
        confirm->setObjectName("unlink-confirm");
        // A stray Return keeps the link: Cancelar is the button it presses.
        cancel->setDefault(true);
        QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, false); });
        QObject::connect(confirm, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, true); });
        buttons->addWidget(cancel);
        buttons->addWidget(confirm);
        layout->addLayout(buttons);
        return content;
    });
    // An invalid answer counts as no, just like false: only an explicit true unlinks.
    if (answer.isValid() && answer.toBool()) {
        run([this, key](RazEvudo::Done done) { engine_.unlinkDevice(key, std::move(done)); });
    }
}

namespace {

// Taken out now and deleted later: the change may come from inside one of
// these widgets (Return in the PIN field), which must outlive its handler.
void takeOutRows(QLayout* column) {
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of the page at once (no later lookup finds it), deleted once
            // its own handler has returned.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt() hands the item over, so it is deleted here. Deleting a widget's item does not
        // delete the widget, which is why that is done separately above; the stretch at the end
        // has no widget.
        delete item;
    }
}

} // namespace

// Builds one of two forms below the list of links: without a pending product, the ways to invite
// or find a device; with one, the profile, the comparison code and the button to approve. It may
// run at any change, even while the user is typing, so the PIN text and the focus are carried
// over.
void WifiPairingPage::rebuild() {
    QWidget* content = column_->parentWidget();
    // Read before the rows are taken out, since the old field loses the focus with them. The name
    // is compared because the new field is a different object.
    const bool pinFocused = focusWidget() && focusWidget()->objectName() == "pairing-pin-field";
    takeOutRows(column_);
    column_->addWidget(wrapped(app::tr("Use Windows, Android ou o navegador. Mantenha o Tolvek aberto nos aparelhos, na "
                                  "mesma rede, e com internet para encontrar a conexão."),
                               content));
    const std::vector<SyncLink> links = engine_.linkedDevices();
    column_->addWidget(wrapped(app::tr("Vínculos: {0}", {std::to_string(links.size())}), content));
    for (std::size_t i = 0; i < links.size(); ++i) {
        // The number is only the position in the list, starting at 1, so it can change when
        // another link goes. The key below identifies the link.
        const std::string label = app::tr("Aparelho {0}", {std::to_string(i + 1)});
        auto* row = new QWidget(content);
        auto* line = new QHBoxLayout(row);
        auto* icon = new QLabel(row);
        icon->setPixmap(programIcon(ProgramIcon::devices).pixmap(24, 24));
        line->addWidget(icon);
        line->addWidget(wrapped(label + "\n" + linkValue(links[i], "profile").value_or("Tolvek"), row), 1);
        auto* remove = new QPushButton(programIcon(ProgramIcon::bin), qsWifiPairingPage(app::tr("Desvincular")), row);
        remove->setObjectName("pairing-unlink");
        remove->setEnabled(!busy_);
        // Copied into the click handler, because links is gone once this method returns.
        const std::string key = linkValue(links[i], "link").value_or("");
        connect(remove, &QPushButton::clicked, this, [this, key, label] { unlink(key, label); });
        line->addWidget(remove);
        column_->addWidget(row);
    }
    if (!links.empty()) {
        column_->addWidget(wrapped(engine_.status(), content));
        column_->addWidget(wrapped(app::tr("Para acrescentar outra versão ou aparelho, use um novo QR ou PIN. Os vínculos "
                                      "anteriores permanecem."),
                                   content));
    }
    if (!engine_.pendingProduct()) {
        auto* invite = new QPushButton(programIcon(ProgramIcon::qrCode, Qt::white), qsWifiPairingPage(app::tr("Mostrar QR e PIN neste aparelho")), content);
        invite->setObjectName("pairing-invite");
        setFilledButton(invite);
        invite->setEnabled(!busy_);
        connect(invite, &QPushButton::clicked, this, [this] {
            run([this](RazEvudo::Done done) {
                // invitePhone() takes no callback, so the action reports success itself with a
                // null exception. If the call throws, done is not reached and run() handles the
                // failure.
                engine_.invitePhone(profile_, usage_);
                done(nullptr);
            });
        });
        column_->addWidget(invite);
        if (const auto& pin = engine_.pairingCode()) {
            column_->addWidget(wrapped(app::tr("No outro aparelho, leia este QR dentro do Tolvek ou digite o PIN. O convite "
                                          "vale por cinco minutos."),
                                       content));
            auto* qr = new QLabel(content);
            qr->setObjectName("pairing-qr");
            qr->setAccessibleName(qsWifiPairingPage(app::tr("QR de vínculo")));
            const QImage image = pairingQrImage(pairingQrText(*pin));
            // A whole factor keeps all modules equally large. An image 29 wide gets 216 / 29 = 7
            // and is shown 203 wide; one wider than 216 stays at 1. The inner max keeps a null
            // image from causing a division by zero.
            const int scale = std::max(1, 216 / std::max(1, image.width()));
            qr->setPixmap(QPixmap::fromImage(image.scaled(image.width() * scale, image.height() * scale)));
            qr->setAlignment(Qt::AlignCenter);
            column_->addWidget(qr);
            auto* pinLabel = new QLabel(qsWifiPairingPage(app::tr("PIN: {0}", {*pin})), content);
            pinLabel->setObjectName("pairing-pin");
            QFont font = pinLabel->font();
            font.setPointSizeF(font.pointSizeF() * 2);
            pinLabel->setFont(font);
            pinLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
            pinLabel->setAlignment(Qt::AlignCenter);
            column_->addWidget(pinLabel);
        }
        column_->addWidget(wrapped(app::tr("Ou conecte a um aparelho que já está mostrando um QR ou PIN:"), content));
        auto* scanButton = new QPushButton(programIcon(ProgramIcon::scanner), qsWifiPairingPage(app::tr("Ler QR do outro aparelho")), content);
        scanButton->setObjectName("pairing-scan");
        scanButton->setEnabled(!busy_);
        connect(scanButton, &QPushButton::clicked, this, [this] { scan(); });
        column_->addWidget(scanButton);
        // Filled from the kept text, as the field the user typed in may just have been removed.
        auto* field = new QLineEdit(pinText_, content);
        field->setObjectName("pairing-pin-field");
        field->setPlaceholderText(qsWifiPairingPage(app::tr("PIN mostrado no outro aparelho")));
        field->setMaxLength(6);
        // Lets through an empty or partly typed PIN, or typing would be impossible; whether it is
        // complete is decided in findPin().
        field->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,6}"), field));
        connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { pinText_ = text; });
        connect(field, &QLineEdit::returnPressed, this, [this] {
            // The field stays usable during an action, unlike the buttons. Without this check a
            // malformed PIN would put an error on the page while another action is running.
            if (!busy_) findPin(pinText_);
        });
        column_->addWidget(field);
        auto* use = new QPushButton(qsWifiPairingPage(app::tr("Usar PIN")), content);
        use->setObjectName("pairing-use-pin");
        use->setEnabled(!busy_);
        connect(use, &QPushButton::clicked, this, [this] { findPin(pinText_); });
        column_->addWidget(use);
    } else {
        column_->addWidget(wrapped(app::tr("Perfil: {0}", {engine_.pendingProfile().value_or("")}), content));
        if (const auto& code = engine_.comparisonCode()) {
            auto* compare = new QLabel(qsWifiPairingPage(app::tr("Código de confirmação: {0}", {*code})), content);
            compare->setObjectName("pairing-comparison");
            QFont font = compare->font();
            font.setPointSizeF(font.pointSizeF() * 1.8);
            compare->setFont(font);
            column_->addWidget(compare);
            column_->addWidget(wrapped(app::tr("Confira se o mesmo código aparece nos dois aparelhos antes de tocar em Vincular."),
                                       content));
        }
        column_->addWidget(wrapped(app::tr("Os aparelhos compartilharão lançamentos, clientes, fornecedores, contas, bens, "
                                      "classificações e dados fiscais. Vincule somente instalações da mesma contabilidade."),
                                   content));
        auto* approve = new QPushButton(qsWifiPairingPage(app::tr("Vincular")), content);
        approve->setObjectName("pairing-approve");
        setFilledButton(approve);
        // Follows the engine's own state rather than busy_, since approving does not go through
        // run().
        approve->setEnabled(!engine_.approving());
        connect(approve, &QPushButton::clicked, this, [this] { engine_.approvePairing(); });
        column_->addWidget(approve);
    }
    if (busy_) {
        auto* progress = new QProgressBar(content);
        progress->setObjectName("pairing-busy");
        // An equal minimum and maximum of 0 makes Qt show a bar without a known end.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        column_->addWidget(progress);
    }
    // The page's own error hides the engine's message until the next run() clears it.
    const QString message = !error_.isEmpty() ? error_ : qsWifiPairingPage(engine_.pairingMessage().value_or(""));
    if (!message.isEmpty()) {
        auto* line = wrapped(message.toStdString(), content);
        line->setObjectName("pairing-message");
        // Read out by screen readers on each change.
        line->setAccessibleName(message);
        line->setAccessibleDescription(QStringLiteral("live"));
        column_->addWidget(line);
        // Each rebuild creates a new line, even for an unchanged message. Comparing with the last
        // text announced keeps screen readers from repeating it at every change.
        if (message != announced_) {
            announced_ = message;
            QAccessibleEvent event(line, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
    column_->addStretch();
    // Return presses no button of this page; in the PIN field it looks the PIN up.
    for (QPushButton* button : content->findChildren<QPushButton*>()) {
        // Push buttons in a QDialog are auto-default from the start, and these are new after each
        // rebuild, so this has to follow the last button added.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    if (pinFocused) {
        // The field is missing when the page has moved on to approving a pending device; the focus
        // is then left as it is.
        if (auto* field = content->findChild<QLineEdit*>("pairing-pin-field")) field->setFocus();
    }
    // The new rows are shown on the next turn; measured once they are.
    QTimer::singleShot(0, this, [this] { fitToContent(); });
}

// Sizes the window to its rows until the user resizes it. Needs the rows in place and shown, hence
// the queued call from rebuild().
void WifiPairingPage::fitToContent() {
    constexpr int kWidth = 600;
    constexpr int kColumn = 560;
    // A size other than the last one set here means the window was resized since, and that choice
    // is kept. Fitted to 600 by 480 and then dragged to 700 by 480, it is no longer adjusted. The
    // first call has no earlier size and goes ahead.
    if (fitted_.isValid() && size() != fitted_) return;
    QWidget* content = column_->parentWidget();
    content->ensurePolished();
    // Wrapped labels grow taller as they get narrower, so the height is asked for at the column's
    // full width.
    const int column = content->hasHeightForWidth() ? content->heightForWidth(kColumn) : content->sizeHint().height();
    const QMargins around = layout()->contentsMargins();
    auto* list = findChild<QScrollArea*>("pairing-list");
    // Counted twice, for the top and bottom edges.
    const int frame = list ? 2 * list->frameWidth() : 0;
    // With a column of 400, margins of 9 and 9 and a frame width of 1, the height asked for is 400
    // + 18 + 2 = 420.
    fitOverWindow(this, QSize(kWidth, column + around.top() + around.bottom() + frame));
    // Stores the size the window really has, which may differ from the one asked for; otherwise
    // the next call would mistake the difference for a resize by the user.
    fitted_ = size();
}

} // namespace app::sync
