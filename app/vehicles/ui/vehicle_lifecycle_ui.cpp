#include "app/vehicles/ui/vehicle_lifecycle_ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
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

struct VehicleBooks {
    std::vector<FixedAsset> assets;
    std::vector<Entry> entries;
};

// Reads the assets and entries on the runner; the forms wait for the answer
// in a local loop, so the UI keeps turning meanwhile. Empty when the runner
// is busy or the parent went meanwhile.
std::optional<VehicleBooks> readOnRunner(QWidget* parent, BackgroundRunner& runner) {
    auto books = std::make_shared<std::optional<VehicleBooks>>();
    auto failure = std::make_shared<std::optional<std::string>>();
    QEventLoop loop;
    QObject::connect(&runner, &BackgroundRunner::busyChanged, &loop, [&loop](bool busy) {
        if (!busy) loop.quit();
    });
    const bool started = runner.run(
        parent,
        [books](Ledger& ledger) -> std::function<void()> {
            VehicleBooks read{ledger.readAssets(), ledger.readEntries()};
            return [books, read = std::move(read)] { *books = read; };
        },
        // No text of its own: the caller shows its own failure.
        std::string(), [failure](const std::string& message) { *failure = message; }, false);
    if (!started) return std::nullopt;
    const QPointer<QWidget> alive(parent);
    loop.exec();
    if (!alive) return std::nullopt;
    if (*failure && (*failure)->empty()) throw core::StateError("the vehicle's books could not be read");
    if (*failure) throw Refusal::worded(**failure);
    return *books;
}

} // namespace

bool editVehicleAsset(QWidget* parent, Ledger& ledger, BackgroundRunner* runner, const Vehicle& vehicle,
                      bool changePurpose, bool recordPayment) {
    if (!parent || !runner) return false;
    std::optional<VehicleBooks> books = readOnRunner(parent, *runner);
    if (!books) return false;
    std::optional<FixedAsset> existing;
    if (!(changePurpose && vehicle.purpose != VehiclePurpose::business) && vehicle.assetId) {
        for (const FixedAsset& asset : books->assets) {
            if (asset.id == *vehicle.assetId) {
                existing = asset;
                break;
            }
        }
    }
    const core::DateTime now = core::DateTime::nowLocal();
    AssetEditorInputs inputs;
    inputs.ledger = &ledger;
    inputs.runner = runner;
    inputs.year = now.year();
    inputs.asset = existing ? *existing : proposedVehicleAsset(vehicle, books->entries, Ledger::newAssetId(), now);
    inputs.assets = std::move(books->assets);
    inputs.entries = std::move(books->entries);
    inputs.offerPaymentRecord = false;
    const bool viaLifecycle = changePurpose || vehicle.purpose == VehiclePurpose::business || !existing;
    const bool payment = !existing && recordPayment && vehicle.purpose == VehiclePurpose::business;
    inputs.storeOnWorker = [viaLifecycle, payment, vehicle](Ledger& worker, const FixedAsset& asset, bool) {
        if (viaLifecycle) {
            VehicleLifecycle(worker).saveVehicleAsset(vehicle, asset, payment);
        } else {
            worker.saveAsset(asset);
        }
    };
    auto saved = std::make_shared<bool>(false);
    inputs.onSaved = [saved](const FixedAsset&) { *saved = true; };
    openAssetEditor(parent, std::move(inputs));
    return *saved;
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
        choice->addItem(QString(), QString());
        for (VehiclePurpose purpose : vehiclePurposes()) {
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
        auto* date = new core::DateTime(core::DateTime::nowLocal());
        QObject::connect(frame, &QObject::destroyed, [date] { delete date; });
        QPushButton* dateButton = frame->dateButton(qsVehicleLifecycleUi(app::tr("Data da mudança")), date);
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
            if (auto* caption = qobject_cast<QLabel*>(value->property("vehicleCaption").value<QObject*>())) {
                caption->setText(to == VehiclePurpose::personal
                                     ? qsVehicleLifecycleUi(app::tr("Valor fiscal da retirada • ienes"))
                                     : qsVehicleLifecycleUi(app::tr("Valor de entrada no estoque • ienes")));
            }
            frame->setSaveText(business ? qsVehicleLifecycleUi(app::tr("Continuar • bens e depreciação"))
                                        : qsVehicleLifecycleUi(app::tr("Salvar mudança")));
            frame->saveButton()->setEnabled(to.has_value() && !forbidden && !frame->busy());
        };
        QObject::connect(choice, &QComboBox::currentIndexChanged, frame, refresh);
        refresh();
        QObject::connect(frame->saveButton(), &QPushButton::clicked, frame, [=, &ledger, &runner, &dialog] {
            const std::optional<VehiclePurpose> to = chosen();
            if (!to) return;
            if (*to == VehiclePurpose::business) {
                bool done = false;
                frame->perform([&] { done = editVehicleAsset(frame, ledger, &runner, vehicle, true); });
                if (done) closeDialog(dialog, true);
                return;
            }
            frame->performOnRunner(runner, [&]() -> VehicleFormFrame::StoreCall {
                if (!confirmed->isChecked() || frame->text("value").empty()) {
                    throw Refusal("Informe e confirme o valor fiscal.");
                }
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
    return answer.isValid() && answer.toBool();
}

} // namespace app
