#include "app/vehicles/ui/vehicle_forms.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/books/classifications.h"
#include "app/i18n/app_language.h"
#include "app/i18n/nta_names.h"
#include "app/i18n/refusal.h"
#include "app/shell/ui/app_dialog.h"
#include "app/store/ledger.h"
#include "app/store/ui/page_context.h"
#include "app/store/vehicle_cost_kinds.h"
#include "app/vehicles/ui/vehicle_form_frame.h"
#include "app/vehicles/ui/vehicle_lifecycle_ui.h"
#include "app/vehicles/vehicle_account.h"
#include "app/vehicles/vehicle_ledger.h"
#include "app/vehicles/vehicle_lifecycle.h"
#include "app/shell/failure.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/text.h"

namespace app {

namespace {

constexpr std::size_t kMaxStoredDescription = 160;
// A picture larger than this is refused before it is decoded.
constexpr qint64 kMaxPicturePixels = 64LL * 1024 * 1024;

QString qsVehicleForms(const std::string& text) { return QString::fromStdString(text); }
QString qsVehicleForms(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

QLabel* note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// A switch whose explanation below it is shown and hidden with it.
class ExplainedSwitch : public QCheckBox {
public:
    ExplainedSwitch(const QString& title, QWidget* parent) : QCheckBox(title, parent) {}
    void explainWith(QLabel* explanation) { explanation_ = explanation; }
    void setVisible(bool visible) override {
        QCheckBox::setVisible(visible);
        if (explanation_) explanation_->setVisible(visible);
    }

private:
    QLabel* explanation_ = nullptr;
};

QCheckBox* switchRow(const QString& title, const QString& subtitle, VehicleFormFrame* frame) {
    auto* box = new ExplainedSwitch(title, frame);
    frame->body()->addWidget(box);
    if (!subtitle.isEmpty()) {
        QLabel* explanation = note(subtitle, frame);
        frame->body()->addWidget(explanation);
        box->explainWith(explanation);
    }
    frame->lock(box);
    return box;
}

// Accounts a vehicle operation may name: live, shared or commercial; no
// credit card for money received.
QComboBox* accountChoice(const FinanceBook& book, bool income, VehicleFormFrame* frame) {
    auto* choice = new QComboBox(frame);
    choice->setObjectName("vehicle-account");
    choice->addItem(qsVehicleForms(app::trIn("vehicle_forms", "Sem conta atribuída")), QString());
    for (const MoneyAccount& account : book.accounts()) {
        if (account.archived || !(account.shared || account.usage == Usage::commercial)) continue;
        if (income && account.kind == AccountKind::credit) continue;
        choice->addItem(qsVehicleForms(account.name), qsVehicleForms(account.id));
    }
    frame->body()->addWidget(choice);
    frame->lock(choice);
    return choice;
}

std::optional<std::string> chosenId(const QComboBox* choice) {
    const QString id = choice->currentData().toString();
    if (id.isEmpty()) return std::nullopt;
    return id.toStdString();
}

// A card chosen keeps the operation on credit.
void tieCreditCard(QComboBox* account, QCheckBox* onCredit, const FinanceBook& book) {
    const auto isCard = [account, &book] {
        const MoneyAccount* chosen = book.account(chosenId(account));
        return chosen && chosen->kind == AccountKind::credit;
    };
    QObject::connect(account, &QComboBox::currentIndexChanged, onCredit, [onCredit, isCard] {
        if (isCard()) onCredit->setChecked(true);
    });
    QObject::connect(onCredit, &QCheckBox::toggled, onCredit, [onCredit, isCard](bool on) {
        if (!on && isCard()) onCredit->setChecked(true);
    });
}


} // namespace

VehicleAttachment attachmentOf(const QString& path, bool picture, const std::vector<VehicleAttachment>& held) {
    QByteArray bytes;
    QString mime = "application/pdf";
    const QString segment = path.section('\\', -1).section('/', -1);
    if (picture) {
        QImageReader reader(path);
        // A PNG stays a PNG (its transparency, its sharp text) whatever the
        // file is named; any other picture is kept as a JPEG.
        reader.setDecideFormatFromContent(true);
        const bool png = reader.format() == "png";
        mime = png ? "image/png" : "image/jpeg";
        const QSize size = reader.size();
        if (!size.isValid() || qint64(size.width()) * size.height() > kMaxPicturePixels) {
            throw core::StateError("picture too large or unreadable");
        }
        if (size.width() > 1600 || size.height() > 1600) reader.setScaledSize(size.scaled(1600, 1600, Qt::KeepAspectRatio));
        const QImage image = reader.read();
        if (image.isNull()) throw core::StateError("picture unreadable");
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, png ? "PNG" : "JPG", 75);
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw core::StateError("file unreadable");
        bytes = file.readAll();
    }
    std::size_t total = static_cast<std::size_t>(bytes.size());
    for (const VehicleAttachment& attachment : held) total += attachment.bytes().size();
    if (static_cast<std::size_t>(bytes.size()) > VehicleAttachment::maxBytes || held.size() >= Vehicle::maxAttachments ||
        total > Vehicle::maxAttachmentBytes) {
        throw Refusal("Use até 6 anexos, com até 2 MB por arquivo e 4 MB no total.");
    }
    const std::u16string name16 = segment.toStdU16String();
    const std::string name = core::fromUtf16(name16.size() > 120 ? name16.substr(name16.size() - 120) : name16);
    const core::Bytes raw(bytes.begin(), bytes.end());
    return VehicleAttachment::fromJson(core::Json{{"name", name}, {"mime", mime.toStdString()}, {"data", core::base64Encode(raw)}});
}

std::optional<std::string> showVehicleForm(QWidget* parent, Ledger& ledger, BackgroundRunner& runner,
                                           const FinanceBook& book, const std::optional<Vehicle>& editing) {
    const QVariant answer = showAppDialog(parent, [&](QDialog& dialog) -> QWidget* {
        auto* frame = new VehicleFormFrame(dialog, &dialog);
        frame->setObjectName("vehicle-form");
        const bool fresh = !editing;
        dialog.setWindowTitle(fresh ? qsVehicleForms(app::tr("Cadastrar veículo")) : qsVehicleForms(app::tr("Editar ficha")));
        auto* state = new Vehicle(editing.value_or(Vehicle{}));
        if (fresh) {
            state->id = VehicleLedger::newVehicleId();
            state->condition = VehicleCondition::preparing;
        }
        auto* purchaseDate = new core::DateTime(core::DateTime::nowLocal());
        auto* firstDue = new core::DateTime(core::DateTime::nowLocal());
        QObject::connect(frame, &QObject::destroyed, [state, purchaseDate, firstDue] {
            delete state;
            delete purchaseDate;
            delete firstDue;
        });
        const auto value = [&](const std::string& text) { return qsVehicleForms(text); };
        frame->input("name", qsVehicleForms(app::tr("Marca / modelo / identificação")),
                     {.max = 120, .required = true, .value = value(state->name)});
        frame->input("chassis", qsVehicleForms(app::tr("Chassi / 車台番号")), {.max = 80, .value = value(state->chassis)});
        frame->input("plate", qsVehicleForms(app::tr("Placa / 登録番号")), {.max = 40, .value = value(state->plate)});
        frame->input("year", qsVehicleForms(app::tr("Ano / primeira matrícula")), {.max = 20, .value = value(state->year)});
        frame->input("mileage", qsVehicleForms(app::tr("Quilometragem")), {.value = QString::number(state->mileage)});
        const auto choice = [frame](const QString& label, const std::string& name) {
            frame->body()->addWidget(note(label, frame));
            auto* box = new QComboBox(frame);
            box->setObjectName(qsVehicleForms(name));
            frame->body()->addWidget(box);
            frame->lock(box);
            return box;
        };
        QComboBox* purpose = choice(qsVehicleForms(app::tr("Uso da ficha")), "vehicle-purpose");
        for (VehiclePurpose p : vehiclePurposes()) purpose->addItem(qsVehicleForms(purposeLabel(p)), int(p));
        purpose->setCurrentIndex(int(state->purpose));
        QComboBox* condition = choice(qsVehicleForms(app::tr("Condição mecânica")), "vehicle-condition");
        for (VehicleCondition c : vehicleConditions()) condition->addItem(qsVehicleForms(conditionLabel(c)), int(c));
        condition->setCurrentIndex(int(state->condition));
        QComboBox* document = choice(qsVehicleForms(app::tr("Situação documental")), "vehicle-document");
        for (VehicleDocument d : vehicleDocuments()) document->addItem(qsVehicleForms(documentLabel(d)), int(d));
        document->setCurrentIndex(int(state->document));
        frame->input("source", qsVehicleForms(app::tr("Origem: particular, loja ou leilão")),
                     {.max = 120, .value = value(state->source)});
        frame->input("lot", qsVehicleForms(app::tr("Leilão / lote")), {.max = 80, .value = value(state->lot)});
        frame->input("doc", qsVehicleForms(app::tr("Referência do documento / 抹消証明書")),
                     {.max = 250, .value = value(state->documentReference)});

        auto* attachRow = new QHBoxLayout;
        auto* photo = new QPushButton(qsVehicleForms(app::tr("Adicionar foto")), frame);
        auto* pdf = new QPushButton(qsVehicleForms(app::tr("Adicionar documento PDF")), frame);
        attachRow->addWidget(photo);
        attachRow->addWidget(pdf);
        attachRow->addStretch(1);
        frame->body()->addLayout(attachRow);
        frame->lock(photo);
        frame->lock(pdf);
        auto* attachmentList = new QVBoxLayout;
        frame->body()->addLayout(attachmentList);
        frame->body()->addWidget(note(qsVehicleForms(app::tr("Os anexos salvos acompanham a ficha no backup e na sincronização. Até 2 MB por arquivo, 4 MB por ficha.")),
                                      frame));
        auto listAttachments = std::make_shared<std::function<void()>>();
        // The rows' buttons call the list again through a weak handle: a
        // strong one inside the function it points to would never be freed.
        *listAttachments = [=, relist = std::weak_ptr<std::function<void()>>(listAttachments)] {
            while (QLayoutItem* item = attachmentList->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            for (std::size_t i = 0; i < state->attachments.size(); ++i) {
                auto* row = new QWidget(frame);
                auto* layout = new QHBoxLayout(row);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(new QLabel(qsVehicleForms(state->attachments[i].name), row), 1);
                auto* remove = new QToolButton(row);
                remove->setText("×");
                remove->setToolTip(qsVehicleForms(app::tr("Remover anexo")));
                layout->addWidget(remove);
                QObject::connect(remove, &QToolButton::clicked, frame, [=] {
                    if (frame->busy()) return;
                    state->attachments.erase(state->attachments.begin() + static_cast<long>(i));
                    frame->markEdited();
                    QMetaObject::invokeMethod(frame, [relist] {
                        if (const auto list = relist.lock()) (*list)();
                    }, Qt::QueuedConnection);
                });
                attachmentList->addWidget(row);
            }
        };
        (*listAttachments)();
        const auto attach = [=](bool picture) {
            if (frame->busy()) return;
            const QString path = picture
                ? QFileDialog::getOpenFileName(frame, QString(), QString(), "Images (*.png *.jpg *.jpeg)")
                : QFileDialog::getOpenFileName(frame, QString(), QString(), "PDF (*.pdf)");
            if (path.isEmpty()) return;
            try {
                state->attachments.push_back(attachmentOf(path, picture, state->attachments));
                frame->markEdited();
                (*listAttachments)();
            } catch (...) {
                frame->setError(qsVehicleForms(reportFailure(
                    "tolvek.vehicles", "attaching a file",
                    qsVehicleForms(app::tr("Não foi possível abrir o arquivo. Use uma foto JPG/PNG ou documento PDF."))
                        .toStdString())));
            }
        };
        QObject::connect(photo, &QPushButton::clicked, frame, [=] { attach(true); });
        QObject::connect(pdf, &QPushButton::clicked, frame, [=] { attach(false); });
        frame->input("notes", qsVehicleForms(app::tr("Observações / localização dos comprovantes")),
                     {.max = 2000, .value = value(state->notes)});

        QCheckBox* opening = nullptr;
        QCheckBox* recordPayment = nullptr;
        QLabel* businessNote = nullptr;
        QWidget* purchaseHeading = nullptr;
        QPushButton* purchaseDateButton = nullptr;
        QCheckBox* onCredit = nullptr;
        QComboBox* account = nullptr;
        QLabel* accountLabel = nullptr;
        QPushButton* firstDueButton = nullptr;
        if (fresh) {
            opening = switchRow(qsVehicleForms(app::tr("Já estava no estoque antes de começar no Tolvek")),
                                qsVehicleForms(app::tr("Traz o valor do estoque anterior, sem criar outra compra ou pagamento.")),
                                frame);
            opening->setObjectName("vehicle-opening");
            businessNote = note(qsVehicleForms(app::tr("Ao salvar, complete Bens e depreciação na mesma operação. Informe custo, datas e, se já existia, depreciação anterior. A ficha e o bem serão salvos juntos.")),
                                frame);
            frame->body()->addWidget(businessNote);
            recordPayment = switchRow(qsVehicleForms(app::tr("Registrar pagamento desta compra também")),
                                      qsVehicleForms(app::tr("Desative para bem antigo ou pagamento já lançado.")),
                                      frame);
            recordPayment->setChecked(true);
            frame->input("openingBasis", qsVehicleForms(app::tr("Valor do estoque transportado da declaração anterior (ienes)")),
                         {.max = 12, .money = true, .required = true});
            frame->input("openingYear", qsVehicleForms(app::tr("Primeiro ano da contabilidade no Tolvek")),
                         {.max = 4, .digits = true, .required = true, .value = QString::number(core::DateTime::nowLocal().year())});
            purchaseHeading = note(qsVehicleForms(app::tr("Compra do veículo • salva junto com a ficha")), frame);
            purchaseHeading->setStyleSheet("font-weight:bold;");
            frame->body()->addWidget(purchaseHeading);
            frame->input("price", qsVehicleForms(app::tr("Preço de compra em ienes")), {.max = 12, .money = true, .required = true});
            frame->input("seller", qsVehicleForms(app::tr("Nome do fornecedor")));
            purchaseDateButton = frame->dateButton(qsVehicleForms(app::tr("Data de compra / entrada no estoque")), purchaseDate);
            onCredit = switchRow(qsVehicleForms(app::tr("Compra a prazo / parcelada")), QString(), frame);
            accountLabel = note(qsVehicleForms(app::tr("Conta do pagamento")), frame);
            frame->body()->addWidget(accountLabel);
            account = accountChoice(book, false, frame);
            tieCreditCard(account, onCredit, book);
            frame->input("deposit", qsVehicleForms(app::tr("Entrada paga (0 se nenhuma)")), {.max = 12, .money = true, .value = "0"});
            frame->input("parts", qsVehicleForms(app::tr("Número de parcelas")), {.max = 3, .digits = true, .value = "1"});
            firstDueButton = frame->dateButton(qsVehicleForms(app::tr("Primeiro vencimento")), firstDue, true);
        } else {
            purpose->setEnabled(false);
        }
        frame->body()->addStretch(1);

        const auto refresh = [=] {
            if (!fresh) {
                purpose->setEnabled(false);
                return;
            }
            const auto chosen = VehiclePurpose(purpose->currentData().toInt());
            const bool resale = chosen == VehiclePurpose::resale;
            const bool buying = resale && !opening->isChecked();
            opening->setVisible(resale);
            businessNote->setVisible(chosen == VehiclePurpose::business);
            recordPayment->setVisible(chosen == VehiclePurpose::business);
            frame->showInput("openingBasis", resale && opening->isChecked());
            frame->showInput("openingYear", resale && opening->isChecked());
            purchaseHeading->setVisible(buying);
            frame->showInput("price", buying);
            frame->showInput("seller", buying);
            purchaseDateButton->setVisible(buying);
            onCredit->setVisible(buying);
            accountLabel->setVisible(buying);
            account->setVisible(buying);
            frame->showInput("deposit", buying && onCredit->isChecked());
            frame->showInput("parts", buying && onCredit->isChecked());
            firstDueButton->setVisible(buying && onCredit->isChecked());
        };
        QObject::connect(purpose, &QComboBox::currentIndexChanged, frame, refresh);
        if (fresh) {
            QObject::connect(opening, &QCheckBox::toggled, frame, refresh);
            QObject::connect(onCredit, &QCheckBox::toggled, frame, refresh);
        }
        refresh();

        // The record as the inputs now say.
        const auto edited = [=] {
            Vehicle vehicle = *state;
            vehicle.name = frame->text("name");
            vehicle.chassis = frame->text("chassis");
            vehicle.plate = frame->text("plate");
            vehicle.year = frame->text("year");
            vehicle.mileage = frame->number("mileage");
            vehicle.purpose = VehiclePurpose(purpose->currentData().toInt());
            vehicle.condition = VehicleCondition(condition->currentData().toInt());
            vehicle.document = VehicleDocument(document->currentData().toInt());
            vehicle.source = frame->text("source");
            vehicle.lot = frame->text("lot");
            vehicle.documentReference = frame->text("doc");
            vehicle.notes = frame->text("notes");
            return vehicle;
        };
        QObject::connect(frame->saveButton(), &QPushButton::clicked, frame, [=, &ledger, &runner, &dialog] {
            // A new business vehicle is stored with its asset by the asset editor, on the runner.
            if (fresh && VehiclePurpose(purpose->currentData().toInt()) == VehiclePurpose::business) {
                bool done = false;
                frame->perform([&] {
                    done = editVehicleAsset(frame, ledger, &runner, edited(), false, recordPayment->isChecked());
                });
                if (done) closeDialog(dialog, qsVehicleForms(state->id));
                return;
            }
            frame->performOnRunner(runner, [&]() -> VehicleFormFrame::StoreCall {
                const Vehicle vehicle = edited();
                if (!fresh || vehicle.purpose != VehiclePurpose::resale) {
                    return [vehicle](Ledger& ledger) -> std::optional<RecordSet> {
                        return VehicleLedger(ledger).saveVehicle(vehicle);
                    };
                }
                if (opening->isChecked()) {
                    const std::int64_t basis = frame->number("openingBasis");
                    const int year = static_cast<int>(frame->number("openingYear"));
                    return [vehicle, basis, year](Ledger& ledger) -> std::optional<RecordSet> {
                        return VehicleLifecycle(ledger).saveOpeningVehicle(vehicle, basis, year);
                    };
                }
                const std::int64_t price = frame->number("price");
                const bool credit = onCredit->isChecked();
                const std::int64_t parts = credit ? frame->number("parts") : 1;
                const std::int64_t deposit = credit ? frame->number("deposit") : 0;
                if (price < 1 || parts < 1 || parts > 120 || price < parts || price < deposit ||
                    *firstDue < core::startOfLocalDay(*purchaseDate)) {
                    throw Refusal("Confira o preço e as parcelas.");
                }
                Entry purchase;
                purchase.id = VehicleLedger::vehicleOperationId(vehicle.id, "purchase");
                purchase.description = app::tr("Compra") + " • " + vehicle.name;
                purchase.amount = price;
                purchase.date = *purchaseDate;
                if (!frame->text("seller").empty()) purchase.contact = frame->text("seller");
                purchase.category = "仕入金額";
                purchase.activityId = "vehicle-purchase";
                purchase.usage = Usage::commercial;
                purchase.accountId = chosenId(account);
                purchase.cashMovement = !credit;
                if (credit) purchase.dueDates = monthlyDueDates(*firstDue, static_cast<int>(parts));
                purchase.vehicleId = vehicle.id;
                purchase.vehicleKind = "purchase";
                purchase.vehicleStockCost = true;
                std::map<std::string, std::int64_t> deposits;
                if (deposit >= 1) deposits[purchase.id] = deposit;
                return [purchase, deposits, vehicle](Ledger& ledger) -> std::optional<RecordSet> {
                    return VehicleLedger(ledger).saveVehicleOperations({purchase}, deposits, {vehicle});
                };
            }, [&dialog, id = state->id] { closeDialog(dialog, qsVehicleForms(id)); });
        });
        return frame;
    });
    if (!answer.isValid() || answer.typeId() != QMetaType::QString) return std::nullopt;
    return answer.toString().toStdString();
}

bool showVehicleOperationForm(QWidget* parent, BackgroundRunner& runner, const Vehicle& vehicle, const std::string& kind,
                              const FinanceBook& book, const std::vector<Entry>& entries) {
    const bool income = kind == "sale" || kind == "service" || kind == "disposal";
    const bool sold = !VehicleAccount(vehicle, entries).sales().empty();
    const QVariant answer = showAppDialog(parent, [&](QDialog& dialog) -> QWidget* {
        auto* frame = new VehicleFormFrame(dialog, &dialog);
        frame->setObjectName("vehicle-operation-form");
        const QString title = kind == "purchase" ? qsVehicleForms(app::tr("Registrar compra"))
            : kind == "disposal"                 ? qsVehicleForms(app::tr("Registrar baixa de estoque"))
            : kind == "sale"                     ? qsVehicleForms(app::tr("Registrar venda / troca"))
            : kind == "service"                  ? qsVehicleForms(app::tr("Registrar serviço / receita"))
                                                 : qsVehicleForms(app::tr("Adicionar gasto"));
        dialog.setWindowTitle(title);
        auto* heading = note(qsVehicleForms(vehicle.name), frame);
        heading->setStyleSheet("font-size:16px;font-weight:600;");
        frame->body()->addWidget(heading);
        struct State {
            std::string id;
            std::string tradeId;
            core::DateTime date = core::DateTime::nowLocal();
            core::DateTime firstDue = core::DateTime::nowLocal();
            std::string costKind = "parts";
            std::string expenseCategory = "仕入金額";
        };
        auto* state = new State;
        state->id = VehicleLedger::vehicleOperationId(vehicle.id, kind);
        state->tradeId = VehicleLedger::newVehicleId();
        QObject::connect(frame, &QObject::destroyed, [state] { delete state; });
        const bool resale = vehicle.purpose == VehiclePurpose::resale;

        QComboBox* costKind = nullptr;
        QCheckBox* stock = nullptr;
        QLabel* categoryLabel = nullptr;
        QComboBox* category = nullptr;
        if (kind == "cost") {
            frame->body()->addWidget(note(qsVehicleForms(app::tr("Tipo de gasto")), frame));
            costKind = new QComboBox(frame);
            costKind->setObjectName("vehicle-cost-kind");
            for (const VehicleCostKind& k : vehicleCostKinds()) costKind->addItem(qsVehicleForms(k.label()), qsVehicleForms(k.id));
            frame->body()->addWidget(costKind);
            frame->lock(costKind);
            stock = switchRow(qsVehicleForms(app::tr("Somar ao custo do estoque")),
                              qsVehicleForms(app::tr("Ative para custo de aquisição/preparação diretamente atribuível ao veículo não vendido. Desative para despesa do período.")),
                              frame);
            stock->setObjectName("vehicle-stock-cost");
            stock->setChecked(resale && !sold);
            stock->setVisible(resale);
            categoryLabel = note(qsVehicleForms(app::tr("Classificação fiscal")), frame);
            frame->body()->addWidget(categoryLabel);
            category = new QComboBox(frame);
            category->setObjectName("vehicle-expense-category");
            for (const auto& [key, portuguese] : categoriesFor(false)) {
                const std::optional<std::string> label = ntaLabel(key);
                category->addItem(qsVehicleForms(label ? *label : bilingual(key, portuguese)), qsVehicleForms(key));
            }
            category->setCurrentIndex(category->findData(qsVehicleForms(state->expenseCategory)));
            frame->body()->addWidget(category);
            frame->lock(category);
            frame->body()->addWidget(note(qsVehicleForms(app::tr("Separe serviço de 車検, tributos e seguros em itens próprios. Valores recebidos por conta de terceiros, reciclagem e operações de exportação podem exigir tratamento específico.")),
                                          frame));
        }
        if (kind == "disposal") {
            frame->body()->addWidget(note(qsVehicleForms(app::tr("Use somente para baixa total e comprovada: perda, destruição ou saída definitiva do estoque. Informe o valor recebido, ou 0 se não houve. Se ainda há valor recuperável ou peças em estoque, não faça baixa total. A situação documental, sozinha, não elimina o estoque.")),
                                          frame));
        }
        const std::string initial = kind == "cost" ? vehicleCostKinds().front().label()
            : kind == "purchase"                   ? app::tr("Compra")
            : kind == "sale"                       ? app::trIn("vehicle_forms", "Venda")
                                                   : app::tr("Serviço");
        // The stored description is this text, " • " and the vehicle's name:
        // the field leaves room for the name, so a valid form always saves.
        const std::size_t suffix = core::utf16Length(" • " + vehicle.name);
        const int room = static_cast<int>(std::min<std::size_t>(120, kMaxStoredDescription - suffix));
        frame->input("description", qsVehicleForms(app::tr("Descrição / comprovante")), {.max = room, .required = true, .value = qsVehicleForms(initial)});
        frame->input("amount", qsVehicleForms(app::tr("Valor total da operação em ienes")), {.max = 12, .money = true, .required = true});
        frame->input("contact", qsVehicleForms(app::tr(income ? "Nome do cliente" : "Nome do fornecedor")));
        frame->dateButton(kind == "sale" ? qsVehicleForms(app::tr("Data da venda / entrega")) : qsVehicleForms(app::tr("Data")), &state->date);
        QCheckBox* tradeIn = nullptr;
        QLabel* tradeNote = nullptr;
        if (kind == "sale") {
            tradeIn = switchRow(qsVehicleForms(app::tr("Recebeu outro veículo na troca?")), QString(), frame);
            tradeIn->setObjectName("vehicle-trade-in");
            frame->input("tradeName", qsVehicleForms(app::tr("Modelo do veículo recebido")), {.max = 120, .required = true});
            frame->input("tradeChassis", qsVehicleForms(app::tr("Chassi do veículo recebido")), {.max = 80});
            frame->input("tradePlate", qsVehicleForms(app::tr("Placa do veículo recebido")), {.max = 40});
            frame->input("tradeValue", qsVehicleForms(app::tr("Valor atribuído ao veículo recebido")), {.max = 12, .money = true, .required = true});
            tradeNote = note(qsVehicleForms(app::tr("A venda fica pelo preço total. O veículo recebido gera outra ficha e uma compra; somente a diferença será movimentada na conta.")),
                             frame);
            frame->body()->addWidget(tradeNote);
        }
        QCheckBox* onCredit = switchRow(qsVehicleForms(app::tr("Pagamento / recebimento a prazo")), QString(), frame);
        onCredit->setObjectName("vehicle-on-credit");
        frame->body()->addWidget(note(qsVehicleForms(app::tr("Conta do pagamento / recebimento")), frame));
        QComboBox* account = accountChoice(book, income, frame);
        tieCreditCard(account, onCredit, book);
        frame->input("deposit", qsVehicleForms(app::tr("Entrada já paga / recebida (0 se nenhuma)")), {.max = 12, .money = true, .value = "0"});
        frame->input("parts", qsVehicleForms(app::tr("Número de parcelas do saldo")), {.max = 3, .digits = true, .value = "1"});
        QPushButton* firstDue = frame->dateButton(qsVehicleForms(app::tr("Primeiro vencimento")), &state->firstDue, true);
        frame->body()->addStretch(1);

        const auto refresh = [=] {
            if (tradeIn) {
                for (const char* key : {"tradeName", "tradeChassis", "tradePlate", "tradeValue"}) frame->showInput(key, tradeIn->isChecked());
                tradeNote->setVisible(tradeIn->isChecked());
            }
            frame->showInput("deposit", onCredit->isChecked());
            frame->showInput("parts", onCredit->isChecked());
            firstDue->setVisible(onCredit->isChecked());
            if (category) {
                category->setVisible(!stock->isChecked());
                categoryLabel->setVisible(!stock->isChecked());
                category->setCurrentIndex(category->findData(qsVehicleForms(state->expenseCategory)));
            }
        };
        if (costKind) {
            QObject::connect(costKind, &QComboBox::currentIndexChanged, frame, [=] {
                const VehicleCostKind* chosen = findVehicleCostKind(costKind->currentData().toString().toStdString());
                if (!chosen) return;
                state->costKind = std::string(chosen->id);
                state->expenseCategory = std::string(chosen->account);
                stock->setChecked(chosen->stockCost && resale && !sold);
                refresh();
            });
            QObject::connect(stock, &QCheckBox::toggled, frame, refresh);
            QObject::connect(category, &QComboBox::activated, frame,
                             [=] { state->expenseCategory = category->currentData().toString().toStdString(); });
        }
        if (tradeIn) QObject::connect(tradeIn, &QCheckBox::toggled, frame, refresh);
        QObject::connect(onCredit, &QCheckBox::toggled, frame, refresh);
        refresh();

        QObject::connect(frame->saveButton(), &QPushButton::clicked, frame, [=, &runner, &dialog] {
            frame->performOnRunner(runner, [&]() -> VehicleFormFrame::StoreCall {
                const bool trading = tradeIn && tradeIn->isChecked();
                const bool credit = onCredit->isChecked();
                const std::int64_t amount = frame->number("amount");
                const std::int64_t tradeValue = trading ? frame->number("tradeValue") : 0;
                const std::int64_t deposit = credit ? frame->number("deposit") : 0;
                const std::int64_t parts = credit ? frame->number("parts") : 0;
                const std::int64_t balance = amount - tradeValue;
                const bool valid = amount >= (kind == "disposal" ? 0 : 1) && (!trading || (tradeValue >= 1 && tradeValue <= amount)) &&
                                   deposit >= 0 && deposit <= balance &&
                                   (!credit || (parts >= 1 && parts <= 120 && parts <= balance &&
                                                !(state->firstDue < core::startOfLocalDay(state->date))));
                if (!valid) {
                    throw Refusal("Confira valor, troca, entrada e vencimentos.");
                }
                const bool stockCost = kind == "purchase" || (kind == "cost" && stock->isChecked());
                std::optional<std::string> group;
                if (trading) group = core::wifiFingerprint("trade:" + state->id).substr(0, 32);
                Entry entry;
                entry.id = state->id;
                entry.description = frame->text("description") + " • " + vehicle.name;
                entry.amount = amount;
                entry.isIncome = income;
                entry.date = state->date;
                if (!frame->text("contact").empty()) entry.contact = frame->text("contact");
                entry.category = income ? "売上（収入）金額" : stockCost ? "仕入金額" : state->expenseCategory;
                if (kind == "sale") entry.activityId = "vehicle-sale";
                else if (kind == "service" || kind == "disposal") entry.activityId = "vehicle-service";
                else if (kind == "purchase") entry.activityId = "vehicle-purchase";
                else if (stockCost) entry.activityId = "vehicle-stock-cost";
                entry.usage = Usage::commercial;
                entry.accountId = chosenId(account);
                entry.cashMovement = !credit;
                if (credit) entry.dueDates = monthlyDueDates(state->firstDue, static_cast<int>(parts));
                entry.accountAmount = balance;
                entry.vehicleId = vehicle.id;
                entry.vehicleKind = kind;
                entry.vehicleStockCost = stockCost;
                entry.tradeGroup = group;
                std::vector<Entry> operations{entry};
                std::vector<Vehicle> vehicles;
                if (trading) {
                    Vehicle taken;
                    taken.id = state->tradeId;
                    taken.name = frame->text("tradeName");
                    taken.chassis = frame->text("tradeChassis");
                    taken.plate = frame->text("tradePlate");
                    taken.purpose = VehiclePurpose::resale;
                    taken.condition = VehicleCondition::preparing;
                    taken.source = app::tr("Recebido em troca");
                    taken.notes = vehicle.name + " • " + vehicle.chassis;
                    Entry purchase;
                    purchase.id = VehicleLedger::vehicleOperationId(taken.id, "purchase");
                    purchase.description = app::tr("Compra em troca") + " • " + taken.name;
                    purchase.amount = tradeValue;
                    purchase.date = state->date;
                    purchase.contact = entry.contact;
                    purchase.category = "仕入金額";
                    purchase.activityId = "vehicle-purchase";
                    purchase.usage = Usage::commercial;
                    purchase.cashMovement = true;
                    purchase.accountAmount = 0;
                    purchase.vehicleId = taken.id;
                    purchase.vehicleKind = "purchase";
                    purchase.vehicleStockCost = true;
                    purchase.tradeGroup = group;
                    operations.push_back(purchase);
                    vehicles.push_back(taken);
                }
                std::map<std::string, std::int64_t> deposits;
                if (deposit >= 1) deposits[entry.id] = deposit;
                return [operations, deposits, vehicles](Ledger& ledger) -> std::optional<RecordSet> {
                    return VehicleLedger(ledger).saveVehicleOperations(operations, deposits, vehicles);
                };
            }, [&dialog] { closeDialog(dialog, true); });
        });
        return frame;
    });
    return answer.isValid() && answer.toBool();
}

} // namespace app
