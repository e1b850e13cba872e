/*
 * Lets the user change what a vehicle is used for and edit the asset behind a vehicle used by the
 * business. The asset path reads the books on the runner's worker, comes back to the UI thread,
 * waits until the runner is free and then opens the asset editor, whose save runs through a
 * callback given a worker's ledger. The purpose dialog stores a change to a purpose other than
 * business directly on the runner. A change to business goes down the asset path, with the
 * dialog's frame held until that path reports back. Parent and runner travel as guarded pointers,
 * since either can go while a step is queued.
 */
#include "app/vehicles/ui/vehicle_lifecycle_ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/assets/ui/asset_editor.h"
#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/shell/ui/app_dialog.h"
#include "app/store/ledger.h"
#include "app/store/ui/page_context.h"
#include "app/vehicles/ui/vehicle_form_frame.h"
#include "app/vehicles/vehicle_asset_link.h"
#include "app/vehicles/vehicle_lifecycle.h"
#include "core/errors.h"

namespace app {

namespace {

QString qsVehicleLifecycleUi(const std::string& text) { return QString::fromStdString(text); }

QLabel* noteVehicleLifecycleUi(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// Both lists come from one read on the worker and reach the UI thread behind a shared pointer.
// openOnBooks() moves them out, so one read serves one opening of the editor.
struct VehicleBooks {
    std::vector<FixedAsset> assets;
    std::vector<Entry> entries;
};

// The editor over the books read, once the read's action has ended (so the
// editor's save can take the runner).
void openOnBooks(QWidget* parent, Ledger& ledger, BackgroundRunner& runner, const Vehicle& vehicle, VehicleAssetEdit how,
                 VehicleBooks books, const std::function<void(bool)>& finished) {
    // Stays empty when the purpose is changing to business from another one, even if the vehicle
    // has an assetId: a new asset is then proposed. An assetId that matches no asset in the books
    // leaves it empty too.
    std::optional<FixedAsset> existing;
    if (!(how.changePurpose && vehicle.purpose != VehiclePurpose::business) && vehicle.assetId) {
        for (const FixedAsset& asset : books.assets) {
            if (asset.id == *vehicle.assetId) {
                existing = asset;
                break;
            }
        }
    }
    // One reading of the clock serves both the editor's year and the proposed asset, so the two
    // can't fall on different sides of a new year.
    const core::DateTime now = core::DateTime::nowLocal();
    AssetEditorInputs inputs;
    inputs.ledger = &ledger;
    inputs.runner = &runner;
    inputs.year = now.year();
    // The proposal reads books.entries, so it has to be made before the entries are moved into the
    // inputs below.
    inputs.asset = existing ? *existing : proposedVehicleAsset(vehicle, books.entries, Ledger::newAssetId(), now);
    inputs.assets = std::move(books.assets);
    inputs.entries = EntryList(std::move(books.entries));
    inputs.offerPaymentRecord = false;
    // False in one case only: an asset was found, no change of purpose is asked, and the vehicle
    // is not in business use. A personal vehicle that still carries its assetId is such a case,
    // and its asset is then saved alone, without the lifecycle step.
    const bool viaLifecycle = how.changePurpose || vehicle.purpose == VehiclePurpose::business || !existing;
    // An asset already in the books gives false here, so editing it again doesn't record its
    // payment a second time.
    const bool payment = !existing && how.recordPayment && vehicle.purpose == VehiclePurpose::business;
    // The vehicle and both flags are captured by value, because the call comes later with a
    // worker's ledger. The bool the editor passes is left unnamed: whether a payment is recorded
    // was settled above.
    inputs.storeOnWorker = [viaLifecycle, payment, vehicle](Ledger& worker, const FixedAsset& asset, bool) {
        if (viaLifecycle) {
            VehicleLifecycle(worker).saveVehicleAsset(vehicle, asset, payment);
        } else {
            worker.saveAsset(asset);
        }
    };
    // Shared with the editor's callback, so the callback needs no reference into this function's
    // frame. It stays false when the editor closes without saving.
    auto saved = std::make_shared<bool>(false);
    inputs.onSaved = [saved](const FixedAsset&) { *saved = true; };
    // The parent can be destroyed while the editor is open. finished is then not called, since it
    // may work on widgets that went with the parent.
    const QPointer<QWidget> alive(parent);
    openAssetEditor(parent, std::move(inputs));
    if (alive && finished) finished(*saved);
}

} // namespace

// Builds the exception and returns it without throwing, so a caller can hand it to a frame's
// finish callback or to reportFailure(). An empty message becomes a StateError with a fixed text;
// a worded one becomes a Refusal that carries those words.
std::exception_ptr vehicleBooksFailure(const std::string& message) {
    if (message.empty()) return std::make_exception_ptr(core::StateError("the vehicle's books could not be read"));
    return std::make_exception_ptr(Refusal::worded(message));
}

bool editVehicleAsset(QWidget* parent, Ledger& ledger, BackgroundRunner& runner, const Vehicle& vehicle,
                      VehicleAssetEdit how, std::function<void(bool saved)> finished,
                      std::function<void(const std::string& message)> failed) {
    // The steps are a read on the worker, a return to the UI thread, whenFree(), a queued call and
    // then the editor. The ledger passes through all of them as a plain pointer, so it has to
    // outlive the whole chain.
    if (!parent) return false;
    const QPointer<QWidget> owner(parent);
    const QPointer<BackgroundRunner> held(&runner);
    Ledger* store = &ledger;
    return runner.run(
        parent,
        [owner, held, store, vehicle, how, finished](Ledger& worker) -> std::function<void()> {
            // A shared pointer, because the nested callbacks are copied from step to step while
            // the lists should be neither copied nor read again.
            auto books = std::make_shared<VehicleBooks>(VehicleBooks{worker.readAssets(), worker.readEntries()});
            // Applied on the UI thread only while the owner lives.
            return [owner, held, store, vehicle, how, finished, books] {
                if (!held) return;
                // Its modal turn starts on a turn of its own, not inside the
                // runner's announcement that it is free.
                held->whenFree(owner, [owner, held, store, vehicle, how, finished, books] {
                    if (!owner) return;
                    // With owner as its context, Qt drops the queued call if owner is destroyed
                    // first. The test inside covers the runner as well, which can go between
                    // queuing and running.
                    QMetaObject::invokeMethod(owner, [owner, held, store, vehicle, how, finished, books] {
                        if (owner && held) openOnBooks(owner, *store, *held, vehicle, how, std::move(*books), finished);
                    }, Qt::QueuedConnection);
                });
            };
        },
        // No text of its own: the caller says its own failure.
        std::string(),
        [owner, failed](const std::string& message) {
            // A failure that arrives after the owner went is dropped, as a result would be.
            if (owner && failed) failed(message);
        },
        false);
}

bool showVehiclePurposeChange(QWidget* parent, Ledger& ledger, BackgroundRunner& runner, const Vehicle& vehicle) {
    const QVariant answer = showAppDialog(parent, [&](QDialog& dialog) -> QWidget* {
        auto* frame = new VehicleFormFrame(dialog, &dialog);
        frame->setObjectName("vehicle-purpose-dialog");
        frame->setFailureText(qsVehicleLifecycleUi(app::tr("Não foi possível concluir. Os dados foram mantidos.")));
        dialog.setWindowTitle(qsVehicleLifecycleUi(app::tr("Alterar finalidade • mesma ficha")));
        auto* body = frame->body();
        body->addWidget(noteVehicleLifecycleUi(qsVehicleLifecycleUi(vehicle.name) + "\n" + qsVehicleLifecycleUi(purposeLabel(vehicle.purpose)), frame));
        body->addWidget(noteVehicleLifecycleUi(qsVehicleLifecycleUi(app::tr("Nova finalidade")), frame));
        auto* choice = new QComboBox(frame);
        choice->setObjectName("vehicle-purpose-choice");
        // The blank first row has an empty code, which chosen() reads as no choice. The dialog
        // therefore opens with saving disabled until a purpose is picked.
        choice->addItem(QString(), QString());
        for (VehiclePurpose purpose : vehiclePurposes()) {
            // A vehicle can't be turned into a customer's here, and its present purpose would be
            // no change, so neither is offered.
            if (purpose == VehiclePurpose::customer || purpose == vehicle.purpose) continue;
            choice->addItem(qsVehicleLifecycleUi(purposeLabel(purpose)), qsVehicleLifecycleUi(std::string(purposeCode(purpose))));
        }
        body->addWidget(choice);
        frame->lock(choice);
        auto* blocked = noteVehicleLifecycleUi(qsVehicleLifecycleUi(app::tr("Um bem usado pela empresa mantém seu histórico de depreciação. Para colocá-lo à venda, registre o anúncio nas observações; para a venda efetiva, use Bens e depreciação → Venda ou baixa. Não criaremos uma compra ou venda comercial fictícia.")),
                             frame);
        auto* toAsset = noteVehicleLifecycleUi(qsVehicleLifecycleUi(app::tr("A próxima tela completa Bens e depreciação antes de salvar tudo. Para carro particular, informe também a redução de valor anterior ao uso profissional. Não haverá novo pagamento por transferência.")),
                             frame);
        body->addWidget(blocked);
        body->addWidget(toAsset);
        // Kept on the heap because the save handler reads it after this builder has returned. The
        // frame's destruction frees it, so it lives as long as the widgets that use it.
        auto* date = new core::DateTime(core::DateTime::nowLocal());
        QObject::connect(frame, &QObject::destroyed, [date] { delete date; });
        QPushButton* dateButton = frame->dateButton(qsVehicleLifecycleUi(app::tr("Data da mudança")), date);
        // The caption is empty at first because its wording depends on the purpose chosen;
        // refresh() fills it in.
        QLineEdit* value = frame->input("value", QString(), {.max = 15, .money = true});
        auto* valueNote = noteVehicleLifecycleUi(qsVehicleLifecycleUi(app::tr("Uso particular retirado do estoque gera 家事消費, sem entrada de dinheiro. A entrada de veículo particular como mercadoria exige o valor fiscal correto. A venda de um bem profissional e sua transferência para uso particular podem exigir apuração própria de imposto; a ficha não transforma isso automaticamente em venda de mercadoria. Este fluxo é para empresário individual.")),
                               frame);
        body->addWidget(valueNote);
        QLineEdit* reason = frame->input("reason", qsVehicleLifecycleUi(app::tr("Motivo e referência do valor")));
        auto* confirmed = new QCheckBox(qsVehicleLifecycleUi(app::tr("Sou empresário individual e confirmei o valor e a finalidade")), frame);
        confirmed->setObjectName("vehicle-purpose-confirmed");
        body->addWidget(confirmed);
        frame->lock(confirmed);
        body->addStretch(1);

        const auto chosen = [choice]() -> std::optional<VehiclePurpose> {
            const QString code = choice->currentData().toString();
            if (code.isEmpty()) return std::nullopt;
            return purposeFromCode(code.toStdString());
        };
        // At most one of business, forbidden and valued is true. A business vehicle with resale
        // chosen is forbidden: the explanation shows and saving is off. With personal chosen it is
        // valued: date, value, reason and checkbox show. With no choice all three are false, so
        // those fields are hidden and the button is disabled.
        const auto refresh = [=] {
            const std::optional<VehiclePurpose> to = chosen();
            const bool business = to == VehiclePurpose::business;
            const bool forbidden = vehicle.purpose == VehiclePurpose::business && to == VehiclePurpose::resale;
            const bool valued = to && !business && !forbidden;
            blocked->setVisible(forbidden);
            toAsset->setVisible(business);
            dateButton->setVisible(valued);
            frame->showInput("value", valued);
            frame->showInput("reason", valued);
            valueNote->setVisible(valued);
            confirmed->setVisible(valued);
            // The input's caption label is reached through its vehicleCaption property. If the
            // property holds no label, the text is left alone.
            if (auto* caption = qobject_cast<QLabel*>(value->property("vehicleCaption").value<QObject*>())) {
                caption->setText(to == VehiclePurpose::personal
                                     ? qsVehicleLifecycleUi(app::tr("Valor fiscal da retirada • ienes"))
                                     : qsVehicleLifecycleUi(app::tr("Valor de entrada no estoque • ienes")));
            }
            frame->setSaveText(business ? qsVehicleLifecycleUi(app::tr("Continuar • bens e depreciação"))
                                        : qsVehicleLifecycleUi(app::tr("Salvar mudança")));
            // busy() is tested as well, so a refresh during a save doesn't enable the button
            // again.
            frame->saveButton()->setEnabled(to.has_value() && !forbidden && !frame->busy());
        };
        QObject::connect(choice, &QComboBox::currentIndexChanged, frame, refresh);
        // The signal comes only with a later change of the choice, so the first state has to be
        // set by hand.
        refresh();
        QObject::connect(frame->saveButton(), &QPushButton::clicked, frame, [=, &ledger, &runner, &dialog] {
            const std::optional<VehiclePurpose> to = chosen();
            if (!to) return;
            if (*to == VehiclePurpose::business) {
                // Guarded because the asset editor stays open for as long as the user likes, and
                // this dialog may be gone when it closes.
                const QPointer<QDialog> open(&dialog);
                frame->performThen([&](const VehicleFormFrame::Finish& finish) {
                    return editVehicleAsset(
                        frame, ledger, runner, vehicle, {.changePurpose = true},
                        [finish, open](bool saved) {
                            // Called whether or not the editor saved, so the frame is released
                            // either way. Only a save then closes the dialog; after a cancelled
                            // editor it stays open with the same choice.
                            finish({});
                            if (saved && open) closeDialog(*open, true);
                        },
                        [finish](const std::string& message) { finish(vehicleBooksFailure(message)); });
                });
                return;
            }
            frame->performOnRunner(runner, [&]() -> VehicleFormFrame::StoreCall {
                // Checked before anything is handed to the worker. A typed 0 is not empty, so it
                // passes here and goes on to changeVehiclePurpose().
                if (!confirmed->isChecked() || frame->text("value").empty()) {
                    throw Refusal("Informe e confirme o valor fiscal.");
                }
                // The widgets are read into plain values here, because the call returned below
                // runs with the worker's ledger and must not touch the UI.
                const core::DateTime when = *date;
                const std::int64_t fiscalValue = frame->number("value");
                const std::string why = reason->text().toStdString();
                return [vehicle, purpose = *to, when, fiscalValue, why](Ledger& ledger) -> std::optional<RecordSet> {
                    return VehicleLifecycle(ledger).changeVehiclePurpose(vehicle, purpose, when, fiscalValue, why);
                };
            }, [&dialog] { closeDialog(dialog, true); });
        });
        return frame;
    });
    // Only a dialog closed with true reports a change; an invalid answer counts as none.
    return answer.isValid() && answer.toBool();
}

} // namespace app
