#include "app/sync/ui/wifi_pairing_page.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/sync/qr_codes.h"
#include "app/sync/sync_frames.h"
#include "app/sync/ui/qr_scanner.h"
#include "app/sync/ui/unified_sync.h"
#include "app/shell/failure.h"
#include "core/errors.h"

namespace app::sync {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QLabel* wrapped(const std::string& text, QWidget* parent) {
    auto* label = new QLabel(qs(text), parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

QImage pairingQrImage(const std::string& text) {
    const GrayImage drawn = drawQr(qrModules(text), 1);
    if (drawn.width == 0) return {};
    QImage image(drawn.width, drawn.height, QImage::Format_RGB32);
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            const int value = drawn.pixels[std::size_t(y) * std::size_t(drawn.width) + std::size_t(x)];
            image.setPixel(x, y, qRgb(value, value, value));
        }
    }
    return image;
}

WifiPairingPage::WifiPairingPage(RazEvudo& engine, std::string profile, std::string usage, QWidget* parent)
    : QDialog(parent), engine_(engine), profile_(std::move(profile)), usage_(std::move(usage)),
      initialRevision_(engine.pairingRevision()) {
    setWindowTitle(qs(app::tr("Vincular aparelhos")));
    resize(600, 760);
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    // One column at most 560 wide, in the middle of a wider window.
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* content = new QWidget(scroll);
    content->setMaximumWidth(560);
    column_ = new QVBoxLayout(content);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    connect(&engine_, &RazEvudo::changed, this, [this] {
        if (engine_.pairingRevision() != initialRevision_ && QApplication::activeModalWidget() == this) {
            accept();
            return;
        }
        rebuild();
    });
    run([this] { engine_.loadPairing(); });
    rebuild();
}

void WifiPairingPage::run(const std::function<void()>& action) {
    if (busy_) return;
    busy_ = true;
    error_.clear();
    try {
        action();
    } catch (const std::exception& failure) {
        const auto* known = dynamic_cast<const core::Error*>(&failure);
        engine_.event(std::string("Pairing action failure: ") + (known ? known->typeName() : "Error"));
        error_ = qs(reportFailure("tolvek.sync", "a pairing action",
                                  AppLanguage::pick("Não foi possível abrir a vinculação agora. Tente novamente. Seus "
                                                    "dados e vínculos foram mantidos.",
                                                    "連携画面を開けませんでした。再度お試しください。データと保存済みの連携は保持されています。")));
    }
    busy_ = false;
    rebuild();
}

void WifiPairingPage::findPin(const QString& text) {
    if (!isPin(text.toStdString())) {
        error_ = qs(app::tr("Digite os seis números mostrados no outro aparelho."));
        rebuild();
        return;
    }
    run([this, pin = text.toStdString()] { engine_.findPairing(pin); });
}

void WifiPairingPage::scan() {
    QPointer<WifiPairingPage> self(this);
    const std::optional<std::string> pin = scanPairingQr(this);
    if (self && pin) findPin(qs(*pin));
}

void WifiPairingPage::unlink(const std::string& key, const std::string& label) {
    QMessageBox box(QMessageBox::Question, qs(app::tr("Desvincular aparelho?")),
                    qs(app::tr("Este aparelho deixará de sincronizar com {0}. Os dados contábeis já salvos permanecem. Para "
                          "voltar a sincronizar, use um novo QR ou PIN. Com três ou mais aparelhos, desvincule também "
                          "nos outros.",
                          {label})),
                    QMessageBox::NoButton, this);
    QPushButton* yes = box.addButton(qs(app::tr("Desvincular")), QMessageBox::AcceptRole);
    box.addButton(qs(app::tr("Cancelar")), QMessageBox::RejectRole);
    box.exec();
    if (box.clickedButton() == yes) run([this, key] { engine_.unlinkDevice(key); });
}

void WifiPairingPage::rebuild() {
    QWidget* content = column_->parentWidget();
    while (QLayoutItem* item = column_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    column_->addWidget(wrapped(app::tr("Use Windows, Android ou o navegador. Mantenha o Tolvek aberto nos aparelhos, na "
                                  "mesma rede, e com internet para encontrar a conexão."),
                               content));
    const std::vector<SyncLink> links = engine_.linkedDevices();
    column_->addWidget(wrapped(app::tr("Vínculos: {0}", {std::to_string(links.size())}), content));
    for (std::size_t i = 0; i < links.size(); ++i) {
        const std::string label = app::tr("Aparelho {0}", {std::to_string(i + 1)});
        auto* row = new QWidget(content);
        auto* line = new QHBoxLayout(row);
        line->addWidget(wrapped(label + "\n" + linkValue(links[i], "profile").value_or("Tolvek"), row), 1);
        auto* remove = new QPushButton(qs(app::tr("Desvincular")), row);
        remove->setEnabled(!busy_);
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
        auto* invite = new QPushButton(qs(app::tr("Mostrar QR e PIN neste aparelho")), content);
        invite->setObjectName("pairing-invite");
        invite->setEnabled(!busy_);
        connect(invite, &QPushButton::clicked, this, [this] { run([this] { engine_.invitePhone(profile_, usage_); }); });
        column_->addWidget(invite);
        if (const auto& pin = engine_.pairingCode()) {
            column_->addWidget(wrapped(app::tr("No outro aparelho, leia este QR dentro do Tolvek ou digite o PIN. O convite "
                                          "vale por cinco minutos."),
                                       content));
            auto* qr = new QLabel(content);
            qr->setObjectName("pairing-qr");
            qr->setAccessibleName(qs(app::tr("QR de vínculo")));
            const QImage image = pairingQrImage(pairingQrText(*pin));
            const int scale = std::max(1, 216 / std::max(1, image.width()));
            qr->setPixmap(QPixmap::fromImage(image.scaled(image.width() * scale, image.height() * scale)));
            qr->setAlignment(Qt::AlignCenter);
            column_->addWidget(qr);
            auto* pinLabel = new QLabel(qs(app::tr("PIN: {0}", {*pin})), content);
            pinLabel->setObjectName("pairing-pin");
            QFont font = pinLabel->font();
            font.setPointSizeF(font.pointSizeF() * 2);
            pinLabel->setFont(font);
            pinLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
            pinLabel->setAlignment(Qt::AlignCenter);
            column_->addWidget(pinLabel);
        }
        column_->addWidget(wrapped(app::tr("Ou conecte a um aparelho que já está mostrando um QR ou PIN:"), content));
        auto* scanButton = new QPushButton(qs(app::tr("Ler QR do outro aparelho")), content);
        scanButton->setObjectName("pairing-scan");
        scanButton->setEnabled(!busy_);
        connect(scanButton, &QPushButton::clicked, this, [this] { scan(); });
        column_->addWidget(scanButton);
        auto* field = new QLineEdit(pinText_, content);
        field->setObjectName("pairing-pin-field");
        field->setPlaceholderText(qs(app::tr("PIN mostrado no outro aparelho")));
        field->setMaxLength(6);
        field->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,6}"), field));
        connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { pinText_ = text; });
        connect(field, &QLineEdit::returnPressed, this, [this] {
            if (!busy_) findPin(pinText_);
        });
        column_->addWidget(field);
        auto* use = new QPushButton(qs(app::tr("Usar PIN")), content);
        use->setObjectName("pairing-use-pin");
        use->setEnabled(!busy_);
        connect(use, &QPushButton::clicked, this, [this] { findPin(pinText_); });
        column_->addWidget(use);
    } else {
        column_->addWidget(wrapped(app::tr("Perfil: {0}", {engine_.pendingProfile().value_or("")}), content));
        if (const auto& code = engine_.comparisonCode()) {
            auto* compare = new QLabel(qs(app::tr("Código de confirmação: {0}", {*code})), content);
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
        auto* approve = new QPushButton(qs(app::tr("Vincular")), content);
        approve->setObjectName("pairing-approve");
        approve->setEnabled(!engine_.approving());
        connect(approve, &QPushButton::clicked, this, [this] { engine_.approvePairing(); });
        column_->addWidget(approve);
    }
    const QString message = !error_.isEmpty() ? error_ : qs(engine_.pairingMessage().value_or(""));
    if (!message.isEmpty()) {
        auto* line = wrapped(message.toStdString(), content);
        line->setObjectName("pairing-message");
        column_->addWidget(line);
    }
    column_->addStretch();
}

} // namespace app::sync
