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
QString pickVehicleLifecycleUi(std::string_view pt, std::string_view ja) { return qsVehicleLifecycleUi(AppLanguage::pick(pt, ja)); }

QLabel* noteVehicleLifecycleUi(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

struct VehicleBooks {
    std::vector<FixedAsset> assets;
    std::vector<Entry> entries;
};

// The editor over the books read, once the read's action has ended (so the
// editor's save can take the runner).
void openOnBooks(QWidget* parent, Ledger& ledger, BackgroundRunner& runner, const Vehicle& vehicle, VehicleAssetEdit how,
                 VehicleBooks books, const std::function<void(bool)>& finished) {
    std::optional<FixedAsset> existing;
    if (!(how.changePurpose && vehicle.purpose != VehiclePurpose::business) && vehicle.assetId) {
        for (const FixedAsset& asset : books.assets) {
            if (asset.id == *vehicle.assetId) {
                existing = asset;
                break;
            }
        }
    }
    const core::DateTime now = core::DateTime::nowLocal();
    AssetEditorInputs inputs;
    inputs.ledger = &ledger;
    inputs.runner = &runner;
    inputs.year = now.year();
    inputs.asset = existing ? *existing : proposedVehicleAsset(vehicle, books.entries, Ledger::newAssetId(), now);
    inputs.assets = std::move(books.assets);
    inputs.entries = EntryList(std::move(books.entries));
    inputs.offerPaymentRecord = false;
    const bool viaLifecycle = how.changePurpose || vehicle.purpose == VehiclePurpose::business || !existing;
    const bool payment = !existing && how.recordPayment && vehicle.purpose == VehiclePurpose::business;
    inputs.storeOnWorker = [viaLifecycle, payment, vehicle](Ledger& worker, const FixedAsset& asset, bool) {
        if (viaLifecycle) {
            VehicleLifecycle(worker).saveVehicleAsset(vehicle, asset, payment);
        } else {
            worker.saveAsset(asset);
        }
    };
    auto saved = std::make_shared<bool>(false);
    inputs.onSaved = [saved](const FixedAsset&) { *saved = true; };
    const QPointer<QWidget> alive(parent);
    openAssetEditor(parent, std::move(inputs));
    if (alive && finished) finished(*saved);
}

} // namespace

std::exception_ptr vehicleBooksFailure(const std::string& message) {
    if (message.empty()) return std::make_exception_ptr(core::StateError("the vehicle's books could not be read"));
    return std::make_exception_ptr(Refusal::worded(message));
}

bool editVehicleAsset(QWidget* parent, Ledger& ledger, BackgroundRunner& runner, const Vehicle& vehicle,
                      VehicleAssetEdit how, std::function<void(bool saved)> finished,
                      std::function<void(const std::string& message)> failed) {
    if (!parent) return false;
    const QPointer<QWidget> owner(parent);
    const QPointer<BackgroundRunner> held(&runner);
    Ledger* store = &ledger;
    return runner.run(
        parent,
        [owner, held, store, vehicle, how, finished](Ledger& worker) -> std::function<void()> {
            auto books = std::make_shared<VehicleBooks>(VehicleBooks{worker.readAssets(), worker.readEntries()});
            // Applied on the UI thread only while the owner lives.
            return [owner, held, store, vehicle, how, finished, books] {
                if (!held) return;
                // Its modal turn starts on a turn of its own, not inside the
                // runner's announcement that it is free.
                held->whenFree(owner, [owner, held, store, vehicle, how, finished, books] {
                    if (!owner) return;
                    QMetaObject::invokeMethod(owner, [owner, held, store, vehicle, how, finished, books] {
                        if (owner && held) openOnBooks(owner, *store, *held, vehicle, how, std::move(*books), finished);
                    }, Qt::QueuedConnection);
                });
            };
        },
        // No text of its own: the caller says its own failure.
        std::string(),
        [owner, failed](const std::string& message) {
            if (owner && failed) failed(message);
        },
        false);
}

bool showVehiclePurposeChange(QWidget* parent, Ledger& ledger, BackgroundRunner& runner, const Vehicle& vehicle) {
    const QVariant answer = showAppDialog(parent, [&](QDialog& dialog) -> QWidget* {
        auto* frame = new VehicleFormFrame(dialog, &dialog);
        frame->setObjectName("vehicle-purpose-dialog");
        frame->setFailureText(pickVehicleLifecycleUi("Não foi possível concluir. Os dados foram mantidos.", "完了できませんでした。データは保持されています。"));
        dialog.setWindowTitle(pickVehicleLifecycleUi("Alterar finalidade • mesma ficha", "用途変更・同じ台帳"));
        auto* body = frame->body();
        body->addWidget(noteVehicleLifecycleUi(qsVehicleLifecycleUi(vehicle.name) + "\n" + qsVehicleLifecycleUi(purposeLabel(vehicle.purpose)), frame));
        body->addWidget(noteVehicleLifecycleUi(pickVehicleLifecycleUi("Nova finalidade", "変更後の用途"), frame));
        auto* choice = new QComboBox(frame);
        choice->setObjectName("vehicle-purpose-choice");
        choice->addItem(QString(), QString());
        for (VehiclePurpose purpose : vehiclePurposes()) {
            if (purpose == VehiclePurpose::customer || purpose == vehicle.purpose) continue;
            choice->addItem(qsVehicleLifecycleUi(purposeLabel(purpose)), qsVehicleLifecycleUi(std::string(purposeCode(purpose))));
        }
        body->addWidget(choice);
        frame->lock(choice);
        auto* blocked = noteVehicleLifecycleUi(pickVehicleLifecycleUi("Um bem usado pela empresa mantém seu histórico de depreciação. Para colocá-lo à venda, registre o anúncio nas observações; para a venda efetiva, use Bens e depreciação → Venda ou baixa. Não criaremos uma compra ou venda comercial fictícia.",
                                  "事業用固定資産は減価償却履歴を維持します。販売予定は備考に記載し、実際の売却は資産・減価償却の売却・除却で登録してください。架空の仕入や商品売上は計上しません。"),
                             frame);
        auto* toAsset = noteVehicleLifecycleUi(pickVehicleLifecycleUi("A próxima tela completa Bens e depreciação antes de salvar tudo. Para carro particular, informe também a redução de valor anterior ao uso profissional. Não haverá novo pagamento por transferência.",
                                  "次の画面で資産・減価償却を入力してから一括保存します。私用車は事業転用前の減価も入力してください。振替による新たな支払いは発生しません。"),
                             frame);
        body->addWidget(blocked);
        body->addWidget(toAsset);
        auto* date = new core::DateTime(core::DateTime::nowLocal());
        QObject::connect(frame, &QObject::destroyed, [date] { delete date; });
        QPushButton* dateButton = frame->dateButton(pickVehicleLifecycleUi("Data da mudança", "用途変更日"), date);
        QLineEdit* value = frame->input("value", QString(), {.max = 15, .money = true});
        auto* valueNote = noteVehicleLifecycleUi(pickVehicleLifecycleUi("Uso particular retirado do estoque gera 家事消費, sem entrada de dinheiro. A entrada de veículo particular como mercadoria exige o valor fiscal correto. A venda de um bem profissional e sua transferência para uso particular podem exigir apuração própria de imposto; a ficha não transforma isso automaticamente em venda de mercadoria. Este fluxo é para empresário individual.",
                                    "在庫の私用転用は現金入金なしで家事消費を計上します。私用車の商品化には適切な税務評価額が必要です。事業用資産の売却・私用転用は別の所得計算が必要な場合があり、商品売上には自動変換しません。この処理は個人事業主向けです。"),
                               frame);
        body->addWidget(valueNote);
        QLineEdit* reason = frame->input("reason", pickVehicleLifecycleUi("Motivo e referência do valor", "理由・評価額の根拠"));
        auto* confirmed = new QCheckBox(pickVehicleLifecycleUi("Sou empresário individual e confirmei o valor e a finalidade", "個人事業主として用途・評価額を確認しました"), frame);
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
                                     ? pickVehicleLifecycleUi("Valor fiscal da retirada • ienes", "私用への転用評価額（円）")
                                     : pickVehicleLifecycleUi("Valor de entrada no estoque • ienes", "商品在庫への振替評価額（円）"));
            }
            frame->setSaveText(business ? pickVehicleLifecycleUi("Continuar • bens e depreciação", "続ける・資産と減価償却")
                                        : pickVehicleLifecycleUi("Salvar mudança", "変更を保存"));
            frame->saveButton()->setEnabled(to.has_value() && !forbidden && !frame->busy());
        };
        QObject::connect(choice, &QComboBox::currentIndexChanged, frame, refresh);
        refresh();
        QObject::connect(frame->saveButton(), &QPushButton::clicked, frame, [=, &ledger, &runner, &dialog] {
            const std::optional<VehiclePurpose> to = chosen();
            if (!to) return;
            if (*to == VehiclePurpose::business) {
                const QPointer<QDialog> open(&dialog);
                frame->performThen([&](const VehicleFormFrame::Finish& finish) {
                    return editVehicleAsset(
                        frame, ledger, runner, vehicle, {.changePurpose = true},
                        [finish, open](bool saved) {
                            finish({});
                            if (saved && open) closeDialog(*open, true);
                        },
                        [finish](const std::string& message) { finish(vehicleBooksFailure(message)); });
                });
                return;
            }
            frame->performOnRunner(runner, [&]() -> VehicleFormFrame::StoreCall {
                if (!confirmed->isChecked() || frame->text("value").empty()) {
                    throw Refusal::picked("Informe e confirme o valor fiscal.", "税務評価額を入力して確認してください。");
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
