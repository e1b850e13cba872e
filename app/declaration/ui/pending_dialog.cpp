/*
 * Lists pending items in a dialog and turns the way it is closed into a PendingChoice. Every
 * button answers through closeDialog with a QVariant: an item's button passes its position as a
 * number, the history and information buttons pass a word, and the close button passes an empty
 * variant. choosePending then reads the variant's type to tell these apart, so the button handlers
 * and the decoding at the end must change together. Positions refer to the items vector as the
 * caller gave it, so the caller must look up the answer in that same, unchanged vector.
 */
#include "app/declaration/ui/pending_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/declaration/etax_pending.h"
#include "app/i18n/app_language.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/qt_text.h"

namespace app {

namespace {

// Keeps what follows the first dot, so "a.b" gives "b". A name without a dot is kept whole: find
// gives npos, and npos + 1 wraps round to 0.
std::string targetName(PendingTarget target) {
    const std::string_view name = pendingTargetName(target);
    return std::string(name.substr(name.find('.') + 1));
}

// Builds one item's block without a parent; the layout that receives it takes ownership. The index
// must be the position in the full list, because both the button's key and the dialog's answer
// come from it. With wide set the button stands beside the texts, otherwise below them.
QWidget* entry(QDialog& dialog, const std::vector<PendingItem>& items, std::size_t index, bool wide) {
    const PendingItem& item = items[index];
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("pending-item-%1").arg(index));
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(qs(item.title));
    title->setWordWrap(true);
    title->setStyleSheet("font-weight: bold;");
    texts->addWidget(title);
    if (!item.detail.empty()) {
        auto* detail = new QLabel(qs(item.detail));
        detail->setWordWrap(true);
        texts->addWidget(detail);
    }
    auto* open = new QPushButton(qs(pendingTargetLabel(item.target)));
    open->setObjectName(qs(pendingButtonKey(items, index)));
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could open an
    // item by accident.
    open->setAutoDefault(false);
    open->setFixedWidth(240);
    // The index is captured by value because the handler runs long after this function returns.
    // The cast fixes the variant's type as ULongLong, which choosePending tests for; a plain
    // size_t may be another type on some platforms.
    QObject::connect(open, &QPushButton::clicked, &dialog, [&dialog, index] {
        closeDialog(dialog, QVariant::fromValue(static_cast<qulonglong>(index)));
    });
    if (wide) {
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(12);
        row->addLayout(texts, 1);
        row->addWidget(open, 0, Qt::AlignTop);
    } else {
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 4, 0, 4);
        column->addLayout(texts);
        column->addWidget(open, 0, Qt::AlignLeft);
    }
    return box;
}

} // namespace

// The index must be within the list. The suffix is the position in the whole list, not a running
// count: with equal target and flag at 0 and 4, the first keeps the plain key and the second ends
// in "-4".
std::string pendingButtonKey(const std::vector<PendingItem>& items, std::size_t index) {
    const PendingItem& item = items[index];
    std::string key = "pending-open-";
    if (item.optional) key += "optional-";
    key += targetName(item.target);
    for (std::size_t i = 0; i < index; ++i)
        if (items[i].target == item.target && items[i].optional == item.optional) return key + "-" + std::to_string(index);
    return key;
}

std::optional<PendingChoice> choosePending(QWidget* parent, const std::vector<PendingItem>& items, bool history,
                                           bool wide) {
    const QVariant answer = showAppDialog(parent, [&](QDialog& dialog) -> QWidget* {
        dialog.setObjectName("pending-dialog");
        auto* content = new QWidget;
        // The content is 30 narrower than the scroll area's minimum width, which leaves space for
        // the vertical scroll bar. Without it the right edge could be cut off, as the horizontal
        // bar is turned off.
        const int room = dialogBodyWidth(parent, 670);
        content->setFixedWidth(room - 30);
        auto* column = new QVBoxLayout(content);
        auto* intro = new QLabel(qs(app::tr("Resolva com calma. \"Visualizar declaração\" mostra a prévia e usa 0 no que estiver em branco.")));
        intro->setWordWrap(true);
        column->addWidget(intro);
        // The first pass draws the required items and merely notes whether optional ones exist, so
        // their section is left out when there are none.
        bool anyOptional = false;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].optional) {
                anyOptional = true;
                continue;
            }
            column->addWidget(entry(dialog, items, i, wide));
        }
        if (history) {
            auto* open = new QPushButton(qs(app::tr("Abrir Histórico para revisar lançamentos")));
            open->setObjectName("open-history");
            open->setAutoDefault(false);
            QObject::connect(open, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, QString("history")); });
            column->addWidget(open, 0, Qt::AlignLeft);
        }
        if (anyOptional) {
            auto* line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            column->addWidget(line);
            auto* toggle = new QCheckBox(qs(app::tr("Outras deduções e rendas (opcional)")));
            toggle->setObjectName("pending-optional-toggle");
            column->addWidget(toggle);
            auto* optional = new QWidget;
            optional->setObjectName("pending-optional");
            auto* inner = new QVBoxLayout(optional);
            inner->setContentsMargins(0, 0, 0, 0);
            auto* heading = new QLabel(qs(app::tr("Informe somente se você teve (não impede a declaração)")));
            heading->setWordWrap(true);
            inner->addWidget(heading);
            // The second pass walks the full list again rather than a filtered copy, so the
            // optional items keep their original positions.
            for (std::size_t i = 0; i < items.size(); ++i)
                if (items[i].optional) inner->addWidget(entry(dialog, items, i, wide));
            // toggled fires on a change only, so the starting state, hidden under an unticked box,
            // has to be set by hand.
            optional->setVisible(false);
            QObject::connect(toggle, &QCheckBox::toggled, optional, &QWidget::setVisible);
            column->addWidget(optional);
        }
        column->addStretch();
        auto* area = new QScrollArea;
        // The content gets its layout before it is handed over, as QScrollArea requires for the
        // widget to show.
        area->setWidget(content);
        area->setWidgetResizable(false);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setMinimumWidth(room);
        area->setMinimumHeight(360);
        auto* information = new QPushButton(qs(app::tr("Outras deduções e opções avançadas")));
        information->setObjectName("pending-show-information");
        QObject::connect(information, &QPushButton::clicked, &dialog,
                         [&dialog] { closeDialog(dialog, QString("information")); });
        auto* close = new QPushButton(qs(app::tr("Fechar")));
        close->setObjectName("pending-close");
        QObject::connect(close, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, QVariant()); });
        return dialogContent(dialog, qs(app::tr("Precisa de atenção")), area, {information, close});
    });
    // An empty variant comes from the close button, or from a dialog that ended without an answer.
    if (!answer.isValid()) return std::nullopt;
    if (answer.typeId() == QMetaType::QString) {
        const QString kind = answer.toString();
        // The words must match those passed by the two buttons above. The 0 is a filler, since the
        // index has a meaning for an item only.
        if (kind == "history") return PendingChoice{PendingChoice::history, 0};
        if (kind == "information") return PendingChoice{PendingChoice::information, 0};
        return std::nullopt;
    }
    if (answer.typeId() == QMetaType::ULongLong) return PendingChoice{PendingChoice::item, answer.toULongLong()};
    return std::nullopt;
}

} // namespace app
