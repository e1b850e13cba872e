/*
 * Hooks the declaration page's asset links up to the home session. The editors from
 * declarationEditors() are taken as they are and just openAssets is replaced: given the id of a
 * known asset it opens the asset editor, otherwise the Assets screen in a full-window dialog. Both
 * start from the session's books at the moment of the call, and the screen reads them again after
 * a refresh. The lambdas hold the session by reference, so it has to outlive the returned editors
 * and an open dialog.
 */
#include "app/home/ui/declaration_wiring.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/assets/ui/asset_editor.h"
#include "app/assets/ui/assets_page.h"
#include "app/declaration/ui/declaration_editors.h"
#include "app/home/ui/home_session.h"
#include "app/i18n/app_language.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/qt_text.h"

namespace app {
namespace {

// The Assets screen over the declaration page, following the books the
// session reads again after each of its saves; its back button returns.
void showAssetsScreen(QWidget* parent, HomeSession& session) {
    showFullWindowDialog(parent, [&session](QDialog& dialog) -> QWidget* {
        dialog.setObjectName("declaration-assets");
        dialog.setWindowTitle(qs(tr("Bens e depreciação")));
        auto* screen = new QWidget;
        auto* column = new QVBoxLayout(screen);
        column->setContentsMargins(0, 0, 0, 0);
        auto* bar = new QHBoxLayout;
        bar->setContentsMargins(8, 6, 8, 6);
        auto* back = new QToolButton;
        back->setObjectName("declaration-assets-back");
        back->setIcon(programIcon(ProgramIcon::back));
        QObject::connect(back, &QToolButton::clicked, &dialog, [&dialog] { closeDialog(dialog); });
        bar->addWidget(back);
        QLabel* title = newPageTitle();
        title->setText(qs(tr("Bens e depreciação")));
        bar->addWidget(title, 1);
        column->addLayout(bar);
        auto* assets = new AssetsPage(session.pageContext());
        assets->setData(session.books().assets, session.books().entries);
        // With the page as context object Qt drops this connection when the page is destroyed, so
        // a later refresh does not call into a closed screen.
        QObject::connect(&session, &HomeSession::refreshApplied, assets,
                         [assets, &session] { assets->setData(session.books().assets, session.books().entries); });
        column->addWidget(assets, 1);
        return screen;
    });
}

} // namespace

DeclarationEditors homeDeclarationEditors(HomeSession& session) {
    DeclarationEditors editors = declarationEditors();
    editors.openAssets = [&session](EtaxDeclarationPage& page, const std::optional<std::string>& assetId,
                                    const std::optional<std::string>& problem) {
        const HomeBooks& books = session.books();
        const FixedAsset* asset = nullptr;
        if (assetId) {
            for (const FixedAsset& candidate : books.assets)
                if (candidate.id == *assetId) asset = &candidate;
        }
        // Without an id, or with one that matches no asset in the books, asset is still null and
        // the whole list opens; problem is not passed on in that case.
        if (!asset) return showAssetsScreen(page.dialogParent(), session);
        PageContext context = session.pageContext();
        AssetEditorInputs inputs;
        // The context holds a pointer to a smart pointer, and either level may be null. The editor
        // gets a plain pointer that owns nothing.
        inputs.ledger = context.ledger && *context.ledger ? &**context.ledger : nullptr;
        inputs.runner = context.runner;
        inputs.assets = books.assets;
        inputs.entries = books.entries;
        inputs.year = page.state().year();
        inputs.asset = *asset;
        inputs.problem = problem;
        inputs.offerPaymentRecord = true;
        openAssetEditor(page.dialogParent(), std::move(inputs));
    };
    return editors;
}

} // namespace app
