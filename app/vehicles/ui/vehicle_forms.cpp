/*
 * Builds the dialogs for registering or editing a vehicle's record and for entering an operation
 * on it, then turns what was typed into a store call. Each show function makes a frame, a
 * heap-held state object that lives as long as the frame, and a struct of widget pointers that the
 * add functions fill. A refresh function then shows or hides fields to match the current choices.
 * Attachments are changed in the state as the user works, and date buttons point into it, while
 * text, choices and switches are read when the save button is clicked. A successful save closes
 * the dialog with an answer, which the show function turns into its return value.
 */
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
#include <QPointer>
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
#include "app/vehicles/vehicle_form_state.h"
#include "app/vehicles/vehicle_operation_state.h"
#include "app/shell/failure.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/text.h"

namespace app {

namespace {

// A picture larger than this is refused before it is decoded.
constexpr qint64 kMaxPicturePixels = 64LL * 1024 * 1024;

QString qsVehicleForms(const std::string& text) { return QString::fromStdString(text); }
// A view need not end in a null character, so its length is passed along with its data, and the
// bytes are read as UTF-8.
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
    // Code that holds this as a plain QCheckBox still reaches this override, because setVisible is
    // virtual in Qt. That is how the refresh functions hide a switch and its explanation with one
    // call.
    void setVisible(bool visible) override {
        QCheckBox::setVisible(visible);
        // A switch built without a subtitle has no explanation, so the pointer is still null here.
        if (explanation_) explanation_->setVisible(visible);
    }

private:
    QLabel* explanation_ = nullptr;
};

// Appends a switch to the frame's body, with its explanation right below when there is one. It
// returns the base type, and hiding the result also hides the explanation. An empty subtitle adds
// no label, so no blank row is left in the layout.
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
    // The first item carries an empty id, which chosenId reads as no account. Being added first to
    // an empty box, it is also the one selected when the form opens.
    choice->addItem(qsVehicleForms(app::trIn("vehicle_forms", "Sem conta atribuída")), QString());
    for (const MoneyAccount& account : book.accounts()) {
        // A personal account still qualifies when it is shared; one that is neither shared nor
        // commercial is skipped, as is an archived one whatever its usage.
        if (account.archived || !(account.shared || account.usage == Usage::commercial)) continue;
        if (income && account.kind == AccountKind::credit) continue;
        choice->addItem(qsVehicleForms(account.name), qsVehicleForms(account.id));
    }
    frame->body()->addWidget(choice);
    frame->lock(choice);
    return choice;
}

// Reads the id stored with the selected item, not its text, so two accounts with the same name
// stay distinct. An empty id, or no selection at all, gives nullopt.
std::optional<std::string> chosenId(const QComboBox* choice) {
    const QString id = choice->currentData().toString();
    if (id.isEmpty()) return std::nullopt;
    return id.toStdString();
}

// A card chosen keeps the operation on credit.
void tieCreditCard(QComboBox* account, QCheckBox* onCredit, const FinanceBook& book) {
    // The book is held by reference inside the connections below, so it has to outlive the form's
    // widgets. The account is looked up at each call, so the answer follows the current selection.
    const auto isCard = [account, &book] {
        const MoneyAccount* chosen = book.account(chosenId(account));
        return chosen && chosen->kind == AccountKind::credit;
    };
    // Picking a card ticks the switch, but going back to another account does not untick it; that
    // is left to the user.
    QObject::connect(account, &QComboBox::currentIndexChanged, onCredit, [onCredit, isCard] {
        if (isCard()) onCredit->setChecked(true);
    });
    // With a card chosen, unticking sends toggled(false), this slot ticks the switch again, and
    // the nested toggled(true) stops at the test of on. Slots connected later still receive the
    // outer false afterwards, so they must read isChecked() and not the signal's argument, as the
    // refresh functions do.
    QObject::connect(onCredit, &QCheckBox::toggled, onCredit, [onCredit, isCard](bool on) {
        if (!on && isCard()) onCredit->setChecked(true);
    });
}


} // namespace

// Turns a picked file into an attachment without adding it to held. An unreadable file throws
// StateError and a broken limit throws Refusal, so on failure the caller's list is as it was.
VehicleAttachment attachmentOf(const QString& path, bool picture, const std::vector<VehicleAttachment>& held) {
    QByteArray bytes;
    QString mime = "application/pdf";
    // Cuts the path at either separator: C:\docs\a.pdf gives a.pdf at the first step, while
    // /home/docs/a.pdf has no backslash, passes that step whole and is cut at the second.
    const QString segment = path.section('\\', -1).section('/', -1);
    if (picture) {
        QImageReader reader(path);
        // A PNG stays a PNG (its transparency, its sharp text) whatever the
        // file is named; any other picture is kept as a JPEG.
        reader.setDecideFormatFromContent(true);
        const bool png = reader.format() == "png";
        mime = png ? "image/png" : "image/jpeg";
        const QSize size = reader.size();
        // The product is taken in 64 bits because two large int sides can overflow 32: 50000 by
        // 50000 is 2.5 billion. The limit is 67,108,864 pixels, so 8192 by 8192 just passes. An
        // invalid size means the reader could not tell the dimensions, and the picture is refused
        // too.
        if (!size.isValid() || qint64(size.width()) * size.height() > kMaxPicturePixels) {
            throw core::StateError("picture too large or unreadable");
        }
        // The scaled size must be set before read() to take effect. The longer side becomes 1600
        // and the proportions stay: 4000 by 3000 is read as 1600 by 1200. A picture already within
        // 1600 on both sides is not enlarged.
        if (size.width() > 1600 || size.height() > 1600) reader.setScaledSize(size.scaled(1600, 1600, Qt::KeepAspectRatio));
        const QImage image = reader.read();
        if (image.isNull()) throw core::StateError("picture unreadable");
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The 75 is on Qt's 0 to 100 scale. For a JPEG it sets the picture quality; for a PNG it
        // affects only the compression, since that format is lossless.
        image.save(&buffer, png ? "PNG" : "JPG", 75);
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw core::StateError("file unreadable");
        bytes = file.readAll();
    }
    // Sizes are those of the bytes to be kept, so a picture counts after its scaling and encoding
    // and may fit even when the file on disk is far larger.
    std::size_t total = static_cast<std::size_t>(bytes.size());
    for (const VehicleAttachment& attachment : held) total += attachment.bytes().size();
    // The new file is not in held yet, so a list already at the maximum count is refused with >=,
    // while the byte limits may be met exactly.
    if (static_cast<std::size_t>(bytes.size()) > VehicleAttachment::maxBytes || held.size() >= Vehicle::maxAttachments ||
        total > Vehicle::maxAttachmentBytes) {
        throw Refusal("Use até 6 anexos, com até 2 MB por arquivo e 4 MB no total.");
    }
    const std::u16string name16 = segment.toStdU16String();
    // A long name loses its beginning, not its end, so the extension survives: a name of 130
    // UTF-16 units drops its first 10 and keeps the last 120.
    const std::string name = core::fromUtf16(name16.size() > 120 ? name16.substr(name16.size() - 120) : name16);
    const core::Bytes raw(bytes.begin(), bytes.end());
    return VehicleAttachment::fromJson(core::Json{{"name", name}, {"mime", mime.toStdString()}, {"data", core::base64Encode(raw)}});
}

namespace {

// The vehicle form's choices and switches, read by its refresh and its save.
struct VehicleFormControls {
    QComboBox* purpose = nullptr;
    QComboBox* condition = nullptr;
    QComboBox* document = nullptr;
    // From here down the pointers stay null when an existing record is edited, because
    // addPurchaseFields runs only for a fresh one. Code that uses them must first know that the
    // state is fresh.
    QCheckBox* opening = nullptr;
    QCheckBox* recordPayment = nullptr;
    QLabel* businessNote = nullptr;
    QWidget* purchaseHeading = nullptr;
    QPushButton* purchaseDateButton = nullptr;
    QCheckBox* onCredit = nullptr;
    QComboBox* account = nullptr;
    QLabel* accountLabel = nullptr;
    QPushButton* firstDueButton = nullptr;
};

// The record's own fields: what identifies it, its purpose, condition and papers.
void addRecordFields(VehicleFormFrame* frame, const Vehicle* state, VehicleFormControls& controls) {
    const auto value = [&](const std::string& text) { return qsVehicleForms(text); };
    frame->input("name", qsVehicleForms(app::tr("Marca / modelo / identificação")),
                 {.max = 120, .required = true, .value = value(state->name)});
    frame->input("chassis", qsVehicleForms(app::tr("Chassi / 車台番号")), {.max = 80, .value = value(state->chassis)});
    frame->input("plate", qsVehicleForms(app::tr("Placa / 登録番号")), {.max = 40, .value = value(state->plate)});
    frame->input("year", qsVehicleForms(app::tr("Ano / primeira matrícula")), {.max = 20, .value = value(state->year)});
    frame->input("mileage", qsVehicleForms(app::tr("Quilometragem")), {.value = QString::number(state->mileage)});
    // Adds a labelled box to the end of the form, so the order of the calls below is the order on
    // screen. The caller fills it and selects the current value.
    const auto choice = [frame](const QString& label, const std::string& name) {
        frame->body()->addWidget(note(label, frame));
        auto* box = new QComboBox(frame);
        box->setObjectName(qsVehicleForms(name));
        frame->body()->addWidget(box);
        frame->lock(box);
        return box;
    };
    QComboBox* purpose = controls.purpose = choice(qsVehicleForms(app::tr("Uso da ficha")), "vehicle-purpose");
    for (VehiclePurpose p : vehiclePurposes()) purpose->addItem(qsVehicleForms(purposeLabel(p)), int(p));
    // The current value is selected by its number used as a position, so vehiclePurposes() must
    // list the values in enum order from 0. The condition and document boxes below depend on the
    // same order. Reading back goes by the item's data instead.
    purpose->setCurrentIndex(int(state->purpose));
    QComboBox* condition = controls.condition = choice(qsVehicleForms(app::tr("Condição mecânica")), "vehicle-condition");
    for (VehicleCondition c : vehicleConditions()) condition->addItem(qsVehicleForms(conditionLabel(c)), int(c));
    condition->setCurrentIndex(int(state->condition));
    QComboBox* document = controls.document = choice(qsVehicleForms(app::tr("Situação documental")), "vehicle-document");
    for (VehicleDocument d : vehicleDocuments()) document->addItem(qsVehicleForms(documentLabel(d)), int(d));
    document->setCurrentIndex(int(state->document));
    frame->input("source", qsVehicleForms(app::tr("Origem: particular, loja ou leilão")),
                 {.max = 120, .value = value(state->source)});
    frame->input("lot", qsVehicleForms(app::tr("Leilão / lote")), {.max = 80, .value = value(state->lot)});
    frame->input("doc", qsVehicleForms(app::tr("Referência do documento / 抹消証明書")),
                 {.max = 250, .value = value(state->documentReference)});
}

// The photos and PDFs kept with the record: its buttons and list.
void addAttachments(VehicleFormFrame* frame, Vehicle* state) {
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
    // The function is held by a shared pointer that attach copies, and the two button connections
    // copy attach, so it lives as long as those connections do.
    auto listAttachments = std::make_shared<std::function<void()>>();
    // The rows' buttons call the list again through a weak handle: a
    // strong one inside the function it points to would never be freed.
    *listAttachments = [=, relist = std::weak_ptr<std::function<void()>>(listAttachments)] {
        // A layout owns its items but not the widgets in them, so both are deleted. Deleting a
        // row's widget also deletes its remove button.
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
            // The index is fixed when the row is built, so the rows must be rebuilt after each
            // change: with three attachments, removing the one at 0 moves the last from 2 to 1.
            QObject::connect(remove, &QToolButton::clicked, frame, [=] {
                // These buttons come and go with the rows and are not passed to frame->lock, so
                // the slot checks for a running operation itself.
                if (frame->busy()) return;
                state->attachments.erase(state->attachments.begin() + static_cast<long>(i));
                frame->markEdited();
                // The rebuild deletes the very button whose click is being handled, so it is
                // queued to run after this slot has returned.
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
        // An empty path means the file dialog was cancelled, which is no error and leaves the form
        // unedited.
        if (path.isEmpty()) return;
        try {
            // attachmentOf finishes or throws before push_back runs, so a refused file adds
            // nothing, does not mark the form edited and only shows its message.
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
}

// A new vehicle's opening stock, the note of a business one, and the purchase
// saved with the record.
void addPurchaseFields(VehicleFormFrame* frame, VehicleFormState* state, const FinanceBook& book, VehicleFormControls& c) {
    c.opening = switchRow(qsVehicleForms(app::tr("Já estava no estoque antes de começar no Tolvek")),
                        qsVehicleForms(app::tr("Traz o valor do estoque anterior, sem criar outra compra ou pagamento.")),
                        frame);
    c.opening->setObjectName("vehicle-opening");
    c.businessNote = note(qsVehicleForms(app::tr("Ao salvar, complete Bens e depreciação na mesma operação. Informe custo, datas e, se já existia, depreciação anterior. A ficha e o bem serão salvos juntos.")),
                        frame);
    frame->body()->addWidget(c.businessNote);
    c.recordPayment = switchRow(qsVehicleForms(app::tr("Registrar pagamento desta compra também")),
                              qsVehicleForms(app::tr("Desative para bem antigo ou pagamento já lançado.")),
                              frame);
    // Starts ticked, and is read only when the save goes through the asset editor; the refresh
    // shows it just for a business vehicle.
    c.recordPayment->setChecked(true);
    // This input and those below are all created at once, even the ones that exclude each other.
    // The refresh hides what does not apply, and the save reads by the same choices.
    frame->input("openingBasis", qsVehicleForms(app::tr("Valor do estoque transportado da declaração anterior (ienes)")),
                 {.max = 12, .money = true, .required = true});
    frame->input("openingYear", qsVehicleForms(app::tr("Primeiro ano da contabilidade no Tolvek")),
                 {.max = 4, .digits = true, .required = true, .value = QString::number(core::DateTime::nowLocal().year())});
    auto* heading = note(qsVehicleForms(app::tr("Compra do veículo • salva junto com a ficha")), frame);
    heading->setStyleSheet("font-weight:bold;");
    frame->body()->addWidget(heading);
    c.purchaseHeading = heading;
    frame->input("price", qsVehicleForms(app::tr("Preço de compra em ienes")), {.max = 12, .money = true, .required = true});
    frame->input("seller", qsVehicleForms(app::tr("Nome do fornecedor")));
    // The button gets the address of the state's own date. The save therefore copies no date from
    // the form, and the state must stay alive as long as the button.
    c.purchaseDateButton = frame->dateButton(qsVehicleForms(app::tr("Data de compra / entrada no estoque")), &state->purchaseDate());
    c.onCredit = switchRow(qsVehicleForms(app::tr("Compra a prazo / parcelada")), QString(), frame);
    c.accountLabel = note(qsVehicleForms(app::tr("Conta do pagamento")), frame);
    frame->body()->addWidget(c.accountLabel);
    c.account = accountChoice(book, false, frame);
    // Both widgets must exist by now. The tie is also made before the refresh is connected to the
    // credit switch, so it is the first to answer a toggle.
    tieCreditCard(c.account, c.onCredit, book);
    frame->input("deposit", qsVehicleForms(app::tr("Entrada paga (0 se nenhuma)")), {.max = 12, .money = true, .value = "0"});
    frame->input("parts", qsVehicleForms(app::tr("Número de parcelas")), {.max = 3, .digits = true, .value = "1"});
    c.firstDueButton = frame->dateButton(qsVehicleForms(app::tr("Primeiro vencimento")), &state->firstDue(), true);
}

// Shows the parts of the form the choices call for.
void refreshVehicleForm(VehicleFormFrame* frame, const VehicleFormState& state, const VehicleFormControls& c) {
    // On an existing record the purpose cannot be changed, and the purchase widgets were not
    // created. Returning here keeps the lines below from using their null pointers.
    if (!state.fresh()) {
        c.purpose->setEnabled(false);
        return;
    }
    // The state decides which groups are visible from the three choices; this function only
    // applies the result. Calling it again with the same choices changes nothing.
    const VehicleFormShown shown =
        state.shown(VehiclePurpose(c.purpose->currentData().toInt()), c.opening->isChecked(), c.onCredit->isChecked());
    c.opening->setVisible(shown.opening);
    c.businessNote->setVisible(shown.business);
    c.recordPayment->setVisible(shown.business);
    frame->showInput("openingBasis", shown.openingFields);
    frame->showInput("openingYear", shown.openingFields);
    c.purchaseHeading->setVisible(shown.purchase);
    frame->showInput("price", shown.purchase);
    frame->showInput("seller", shown.purchase);
    c.purchaseDateButton->setVisible(shown.purchase);
    c.onCredit->setVisible(shown.purchase);
    c.accountLabel->setVisible(shown.purchase);
    c.account->setVisible(shown.purchase);
    frame->showInput("deposit", shown.credit);
    frame->showInput("parts", shown.credit);
    c.firstDueButton->setVisible(shown.credit);
}

// The record as the inputs now say.
Vehicle editedVehicle(const VehicleFormFrame* frame, const VehicleFormState& state, const VehicleFormControls& c) {
    // Starts from a copy of the state's record, so what has no input here, such as the id and the
    // attachments already added or removed, carries over into the saved vehicle.
    Vehicle vehicle = state.record();
    vehicle.name = frame->text("name");
    vehicle.chassis = frame->text("chassis");
    vehicle.plate = frame->text("plate");
    vehicle.year = frame->text("year");
    vehicle.mileage = frame->number("mileage");
    vehicle.purpose = VehiclePurpose(c.purpose->currentData().toInt());
    vehicle.condition = VehicleCondition(c.condition->currentData().toInt());
    vehicle.document = VehicleDocument(c.document->currentData().toInt());
    vehicle.source = frame->text("source");
    vehicle.lot = frame->text("lot");
    vehicle.documentReference = frame->text("doc");
    vehicle.notes = frame->text("notes");
    return vehicle;
}

// The save: a new business vehicle goes on to the asset editor (its books
// read on the runner first); any other is stored on the runner.
void connectVehicleSave(QDialog& dialog, VehicleFormFrame* frame, const VehicleFormState* state,
                        const VehicleFormControls& c, Ledger& ledger, BackgroundRunner& runner) {
    // The struct of controls is copied into the slot, so the caller's local one may go away. The
    // ledger, runner and dialog are held by reference and must outlive the connection.
    QObject::connect(frame->saveButton(), &QPushButton::clicked, frame, [=, &ledger, &runner, &dialog] {
        // The id is taken before the save and becomes the dialog's answer, so even a fresh record
        // must already have its id in the state.
        const QString id = qsVehicleForms(state->record().id);
        if (state->throughAssetEditor(VehiclePurpose(c.purpose->currentData().toInt()))) {
            // The asset editor reports back later, when this dialog may be gone. The guarded
            // pointer turns null if the dialog is destroyed, and the callback tests it before
            // closing.
            const QPointer<QDialog> open(&dialog);
            // This function refers to the local guarded pointer, so it has to be called before the
            // slot returns. The callbacks inside it copy what they need, because they can run
            // after that.
            frame->performThen([&](const VehicleFormFrame::Finish& finish) {
                // recordPayment exists only on a fresh form, so this path relies on
                // throughAssetEditor refusing a record that is being edited.
                return editVehicleAsset(
                    frame, ledger, runner, editedVehicle(frame, *state, c), {.recordPayment = c.recordPayment->isChecked()},
                    [finish, open, id](bool saved) {
                        finish({});
                        // When the asset was not saved the dialog stays open with what was typed.
                        // It closes, with the vehicle's id as the answer, only after a save.
                        if (saved && open) closeDialog(*open, id);
                    },
                    [finish](const std::string& message) { finish(vehicleBooksFailure(message)); });
            });
            return;
        }
        // The widgets are read inside this builder, which captures by reference and so must run
        // before the slot returns. The StoreCall it gives back is the part meant for the runner,
        // and the last argument closes the dialog with the id.
        frame->performOnRunner(runner, [&]() -> VehicleFormFrame::StoreCall {
            const Vehicle vehicle = editedVehicle(frame, *state, c);
            // Only the fields shown are read: a hidden one keeps its text unread.
            const bool resale = state->fresh() && vehicle.purpose == VehiclePurpose::resale;
            const bool opening = resale && c.opening->isChecked();
            // These defaults are what an edited record or a purpose other than resale passes to
            // save: opening false, basis and year 0, and an untouched purchase.
            VehiclePurchaseTyped purchase;
            std::int64_t basis = 0;
            int year = 0;
            // Opening stock is tested before the purchase. If the user ticked credit and then
            // chose opening stock, the credit switch is hidden but still ticked, and this order
            // keeps it from being read.
            if (opening) {
                basis = frame->number("openingBasis");
                year = static_cast<int>(frame->number("openingYear"));
            } else if (resale) {
                purchase.price = frame->number("price");
                purchase.seller = frame->text("seller");
                purchase.credit = c.onCredit->isChecked();
                // Without credit, parts and deposit keep the defaults of VehiclePurchaseTyped,
                // whatever text their hidden inputs hold.
                if (purchase.credit) {
                    purchase.parts = frame->number("parts");
                    purchase.deposit = frame->number("deposit");
                }
                purchase.accountId = chosenId(c.account);
            }
            return state->save(vehicle, opening, basis, year, purchase);
        }, [&dialog, id] { closeDialog(dialog, id); });
    });
}

} // namespace

// Shows the form for a new vehicle when editing is empty, or for the given one. Returns the saved
// vehicle's id, or nullopt when the dialog closed without a save.
std::optional<std::string> showVehicleForm(QWidget* parent, Ledger& ledger, BackgroundRunner& runner,
                                           const FinanceBook& book, const std::optional<Vehicle>& editing) {
    const QVariant answer = showAppDialog(parent, [&](QDialog& dialog) -> QWidget* {
        auto* frame = new VehicleFormFrame(dialog, &dialog);
        frame->setObjectName("vehicle-form");
        auto* state = new VehicleFormState(editing);
        // The state is a bare pointer in the slots and the date buttons, so it is freed only when
        // the frame reports its destruction, not when this builder returns.
        QObject::connect(frame, &QObject::destroyed, [state] { delete state; });
        dialog.setWindowTitle(state->fresh() ? qsVehicleForms(app::tr("Cadastrar veículo")) : qsVehicleForms(app::tr("Editar ficha")));
        VehicleFormControls controls;
        // Each add function appends to the frame's body, so the sequence of calls here sets the
        // layout: record fields, attachments, notes, then the purchase.
        addRecordFields(frame, &state->record(), controls);
        addAttachments(frame, &state->record());
        frame->input("notes", qsVehicleForms(app::tr("Observações / localização dos comprovantes")),
                     {.max = 2000, .value = qsVehicleForms(state->record().notes)});
        if (state->fresh()) addPurchaseFields(frame, state, book, controls);
        else controls.purpose->setEnabled(false);
        frame->body()->addStretch(1);

        // The controls are copied here, so the slot must be made after the add functions have
        // filled them; made earlier, it would keep null pointers.
        const auto refresh = [frame, state, controls] { refreshVehicleForm(frame, *state, controls); };
        QObject::connect(controls.purpose, &QComboBox::currentIndexChanged, frame, refresh);
        if (state->fresh()) {
            QObject::connect(controls.opening, &QCheckBox::toggled, frame, refresh);
            QObject::connect(controls.onCredit, &QCheckBox::toggled, frame, refresh);
        }
        // The signals fire only on a change, so the first layout has to be applied by hand.
        refresh();
        connectVehicleSave(dialog, frame, state, controls, ledger, runner);
        return frame;
    });
    // Only a string answer counts as saved, since the save closes the dialog with the id. An
    // invalid answer or one of another type is reported as nothing saved.
    if (!answer.isValid() || answer.typeId() != QMetaType::QString) return std::nullopt;
    return answer.toString().toStdString();
}

namespace {

// The operation form's choices and switches, read by its refresh and its save.
struct OperationControls {
    // The first four pointers are set only for a cost and stay null for other kinds, so later code
    // tests them before use.
    QComboBox* costKind = nullptr;
    QCheckBox* stock = nullptr;
    QLabel* categoryLabel = nullptr;
    QComboBox* category = nullptr;
    // This switch and its note exist only for a sale; a null pointer here also means that no trade
    // is possible.
    QCheckBox* tradeIn = nullptr;
    QLabel* tradeNote = nullptr;
    // The last three are set for each kind of operation and are used without a test.
    QCheckBox* onCredit = nullptr;
    QComboBox* account = nullptr;
    QPushButton* firstDue = nullptr;
};

// A kind that matches none of the four names gets the title for a cost, so "cost" itself needs no
// branch.
QString operationTitle(const std::string& kind) {
    return kind == "purchase" ? qsVehicleForms(app::tr("Registrar compra"))
    : kind == "disposal"                 ? qsVehicleForms(app::tr("Registrar baixa de estoque"))
    : kind == "sale"                     ? qsVehicleForms(app::tr("Registrar venda / troca"))
    : kind == "service"                  ? qsVehicleForms(app::tr("Registrar serviço / receita"))
                                         : qsVehicleForms(app::tr("Adicionar gasto"));
}

// A cost's kind, whether it goes to the stock's cost, and its expense category.
void addCostFields(VehicleFormFrame* frame, const VehicleOperationState& state, OperationControls& c) {
    frame->body()->addWidget(note(qsVehicleForms(app::tr("Tipo de gasto")), frame));
    c.costKind = new QComboBox(frame);
    c.costKind->setObjectName("vehicle-cost-kind");
    for (const VehicleCostKind& k : vehicleCostKinds()) c.costKind->addItem(qsVehicleForms(k.label()), qsVehicleForms(k.id));
    frame->body()->addWidget(c.costKind);
    frame->lock(c.costKind);
    c.stock = switchRow(qsVehicleForms(app::tr("Somar ao custo do estoque")),
                      qsVehicleForms(app::tr("Ative para custo de aquisição/preparação diretamente atribuível ao veículo não vendido. Desative para despesa do período.")),
                      frame);
    c.stock->setObjectName("vehicle-stock-cost");
    // The tick is set before any slot is connected, so it starts no refresh. It is also read at
    // the save when the switch is hidden, so the state's default stands even where the choice is
    // not offered.
    c.stock->setChecked(state.stockCostByDefault());
    c.stock->setVisible(state.stockCostOffered());
    c.categoryLabel = note(qsVehicleForms(app::tr("Classificação fiscal")), frame);
    frame->body()->addWidget(c.categoryLabel);
    c.category = new QComboBox(frame);
    c.category->setObjectName("vehicle-expense-category");
    for (const auto& [key, portuguese] : categoriesFor(false)) {
        // A category with an entry in ntaLabel shows that label; otherwise one is made from the
        // key and the Portuguese text. The key is stored as the item's data, so the choice kept
        // does not depend on the text shown.
        const std::optional<std::string> label = ntaLabel(key);
        c.category->addItem(qsVehicleForms(label ? *label : bilingual(key, portuguese)), qsVehicleForms(key));
    }
    // findData gives -1 for a key that is not in the list, which leaves the box with nothing
    // selected.
    c.category->setCurrentIndex(c.category->findData(qsVehicleForms(state.expenseCategory())));
    frame->body()->addWidget(c.category);
    frame->lock(c.category);
    frame->body()->addWidget(note(qsVehicleForms(app::tr("Separe serviço de 車検, tributos e seguros em itens próprios. Valores recebidos por conta de terceiros, reciclagem e operações de exportação podem exigir tratamento específico.")),
                                  frame));
}

// A sale's vehicle taken in trade.
void addTradeIn(VehicleFormFrame* frame, OperationControls& c) {
    c.tradeIn = switchRow(qsVehicleForms(app::tr("Recebeu outro veículo na troca?")), QString(), frame);
    c.tradeIn->setObjectName("vehicle-trade-in");
    frame->input("tradeName", qsVehicleForms(app::tr("Modelo do veículo recebido")), {.max = 120, .required = true});
    frame->input("tradeChassis", qsVehicleForms(app::tr("Chassi do veículo recebido")), {.max = 80});
    frame->input("tradePlate", qsVehicleForms(app::tr("Placa do veículo recebido")), {.max = 40});
    frame->input("tradeValue", qsVehicleForms(app::tr("Valor atribuído ao veículo recebido")), {.max = 12, .money = true, .required = true});
    c.tradeNote = note(qsVehicleForms(app::tr("A venda fica pelo preço total. O veículo recebido gera outra ficha e uma compra; somente a diferença será movimentada na conta.")),
                     frame);
    frame->body()->addWidget(c.tradeNote);
}

// The operation's own fields: what, how much, with whom, when, and how paid.
void addOperationFields(VehicleFormFrame* frame, VehicleOperationState* state, const FinanceBook& book, OperationControls& c) {
    const std::string& kind = state->kind();
    const bool income = state->income();
    // A cost puts its own fields ahead of the common ones, and a sale adds its trade-in after the
    // date. Other kinds leave those pointers null.
    if (kind == "cost") addCostFields(frame, *state, c);
    if (kind == "disposal") {
        frame->body()->addWidget(note(qsVehicleForms(app::tr("Use somente para baixa total e comprovada: perda, destruição ou saída definitiva do estoque. Informe o valor recebido, ou 0 se não houve. Se ainda há valor recuperável ou peças em estoque, não faça baixa total. A situação documental, sozinha, não elimina o estoque.")),
                                      frame));
    }
    frame->input("description", qsVehicleForms(app::tr("Descrição / comprovante")),
                 {.max = state->descriptionRoom(), .required = true, .value = qsVehicleForms(state->initialDescription())});
    frame->input("amount", qsVehicleForms(app::tr("Valor total da operação em ienes")), {.max = 12, .money = true, .required = true});
    frame->input("contact", qsVehicleForms(app::tr(income ? "Nome do cliente" : "Nome do fornecedor")));
    frame->dateButton(kind == "sale" ? qsVehicleForms(app::tr("Data da venda / entrega")) : qsVehicleForms(app::tr("Data")), &state->date());
    if (kind == "sale") addTradeIn(frame, c);
    c.onCredit = switchRow(qsVehicleForms(app::tr("Pagamento / recebimento a prazo")), QString(), frame);
    c.onCredit->setObjectName("vehicle-on-credit");
    frame->body()->addWidget(note(qsVehicleForms(app::tr("Conta do pagamento / recebimento")), frame));
    c.account = accountChoice(book, income, frame);
    // For income the list holds no card, so the tie has no effect there and the user may switch
    // credit on and off freely.
    tieCreditCard(c.account, c.onCredit, book);
    frame->input("deposit", qsVehicleForms(app::tr("Entrada já paga / recebida (0 se nenhuma)")), {.max = 12, .money = true, .value = "0"});
    frame->input("parts", qsVehicleForms(app::tr("Número de parcelas do saldo")), {.max = 3, .digits = true, .value = "1"});
    c.firstDue = frame->dateButton(qsVehicleForms(app::tr("Primeiro vencimento")), &state->firstDue(), true);
}

// Shows the parts of the form the switches call for.
void refreshOperationForm(VehicleFormFrame* frame, const VehicleOperationState& state, const OperationControls& c) {
    // The pointer test stands for the kind: only a sale has the switch. The four inputs and the
    // note follow its tick together.
    if (c.tradeIn) {
        for (const char* key : {"tradeName", "tradeChassis", "tradePlate", "tradeValue"}) frame->showInput(key, c.tradeIn->isChecked());
        c.tradeNote->setVisible(c.tradeIn->isChecked());
    }
    frame->showInput("deposit", c.onCredit->isChecked());
    frame->showInput("parts", c.onCredit->isChecked());
    c.firstDue->setVisible(c.onCredit->isChecked());
    // A cost added to the stock takes no expense category, so the box and its label are shown only
    // while the stock switch is off.
    if (c.category) {
        c.category->setVisible(!c.stock->isChecked());
        c.categoryLabel->setVisible(!c.stock->isChecked());
        // The selection is taken from the state again because choosing another cost kind can
        // change the category held there.
        c.category->setCurrentIndex(c.category->findData(qsVehicleForms(state.expenseCategory())));
    }
}

// The operation as typed; a hidden field is not read.
VehicleOperationTyped typedOperation(const VehicleFormFrame* frame, const OperationControls& c) {
    VehicleOperationTyped typed;
    // For a kind without the switch this is false, so the trade fields stay at their defaults and
    // the absent inputs are not asked for.
    typed.trading = c.tradeIn && c.tradeIn->isChecked();
    typed.credit = c.onCredit->isChecked();
    typed.amount = frame->number("amount");
    if (typed.trading) {
        typed.tradeValue = frame->number("tradeValue");
        typed.tradeName = frame->text("tradeName");
        typed.tradeChassis = frame->text("tradeChassis");
        typed.tradePlate = frame->text("tradePlate");
    }
    // A deposit typed before credit was switched off is left out: with credit false, deposit and
    // parts keep the defaults of VehicleOperationTyped.
    if (typed.credit) {
        typed.deposit = frame->number("deposit");
        typed.parts = frame->number("parts");
    }
    typed.description = frame->text("description");
    typed.contact = frame->text("contact");
    typed.accountId = chosenId(c.account);
    typed.stockCost = c.stock && c.stock->isChecked();
    return typed;
}

} // namespace

// Returns true only when the operation was saved; closing the dialog any other way gives false.
bool showVehicleOperationForm(QWidget* parent, BackgroundRunner& runner, const Vehicle& vehicle, const std::string& kind,
                              const FinanceBook& book, const std::vector<Entry>& entries) {
    const QVariant answer = showAppDialog(parent, [&](QDialog& dialog) -> QWidget* {
        auto* frame = new VehicleFormFrame(dialog, &dialog);
        frame->setObjectName("vehicle-operation-form");
        dialog.setWindowTitle(operationTitle(kind));
        auto* heading = note(qsVehicleForms(vehicle.name), frame);
        heading->setStyleSheet("font-size:16px;font-weight:600;");
        frame->body()->addWidget(heading);
        auto* state = new VehicleOperationState(vehicle, kind, entries);
        QObject::connect(frame, &QObject::destroyed, [state] { delete state; });
        OperationControls c;
        addOperationFields(frame, state, book, c);
        frame->body()->addStretch(1);

        // Copies the controls, so it must come after addOperationFields has set them.
        const auto refresh = [frame, state, c] { refreshOperationForm(frame, *state, c); };
        if (c.costKind) {
            QObject::connect(c.costKind, &QComboBox::currentIndexChanged, frame, [=] {
                const std::optional<bool> stock = state->chooseCostKind(c.costKind->currentData().toString().toStdString());
                // No value means that the state asks for no change, so the switch and the category
                // stay as they are.
                if (!stock) return;
                c.stock->setChecked(*stock);
                // setChecked sends toggled only when the tick really changes. If the new kind
                // wants the same tick as before, this call is what brings the new category into
                // the box.
                refresh();
            });
            QObject::connect(c.stock, &QCheckBox::toggled, frame, refresh);
            // activated fires only for the user's own pick, unlike currentIndexChanged. The
            // refresh sets the index from the state, and that must not be recorded as a choice
            // made by the user.
            QObject::connect(c.category, &QComboBox::activated, frame,
                             [=] { state->chooseExpenseCategory(c.category->currentData().toString().toStdString()); });
        }
        if (c.tradeIn) QObject::connect(c.tradeIn, &QCheckBox::toggled, frame, refresh);
        QObject::connect(c.onCredit, &QCheckBox::toggled, frame, refresh);
        refresh();

        QObject::connect(frame->saveButton(), &QPushButton::clicked, frame, [=, &runner, &dialog] {
            // As in the vehicle form, the inputs are read while the call is being built, and the
            // dialog closes with true once it has succeeded.
            frame->performOnRunner(runner, [&]() -> VehicleFormFrame::StoreCall {
                return state->storeCall(typedOperation(frame, c));
            }, [&dialog] { closeDialog(dialog, true); });
        });
        return frame;
    });
    return answer.isValid() && answer.toBool();
}

} // namespace app
