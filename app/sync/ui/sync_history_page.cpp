#include "app/sync/ui/sync_history_page.h"

#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/sync/sync_history_rules.h"

namespace app::sync {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QLabel* textLabel(const std::string& text, QWidget* parent, bool bold = false) {
    auto* label = new QLabel(qs(text), parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

} // namespace

SyncHistoryPage::SyncHistoryPage(Ledger& ledger, QWidget* parent) : QDialog(parent), ledger_(ledger) {
    setWindowTitle(qs(app::tr("Versões preservadas")));
    resize(560, 640);
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    list_ = new QVBoxLayout(content);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    reload();
}

void SyncHistoryPage::reload() {
    while (QLayoutItem* item = list_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget* content = list_->parentWidget();
    list_->addWidget(textLabel(app::tr("Quando o mesmo registro é alterado separadamente, as versões são guardadas neste "
                                  "aparelho. Recuperar uma versão substitui o registro correspondente e comunica a "
                                  "alteração aos aparelhos vinculados."),
                               content));
    std::vector<SyncConflict> items;
    try {
        items = ledger_.sync().readSyncConflicts();
    } catch (const std::exception&) {
        return;
    }
    for (const SyncConflict& item : items) {
        auto* card = new QFrame(content);
        card->setObjectName("sync-version");
        card->setFrameShape(QFrame::StyledPanel);
        auto* column = new QVBoxLayout(card);
        QLabel* title = textLabel(conflictTitle(item), card, true);
        QFont big = title->font();
        big.setPointSizeF(big.pointSizeF() * 1.2);
        title->setFont(big);
        column->addWidget(title);
        column->addWidget(textLabel(originText(item), card, true));
        column->addWidget(textLabel(app::tr("Data e hora: {0}", {formatConflictDate(item.date)}), card));
        const int count = itemCount(item);
        if (count > 0) column->addWidget(textLabel(app::tr("Itens nesta versão: {0}", {std::to_string(count)}), card));
        for (const std::string& line : fieldLines(item)) column->addWidget(textLabel(line, card));
        auto* row = new QHBoxLayout();
        auto* button = new QPushButton(qs(app::tr("Recuperar esta versão")), card);
        button->setObjectName("sync-recover");
        button->setEnabled(!busy_);
        connect(button, &QPushButton::clicked, this, [this, key = item.key] { recover(key); });
        row->addWidget(button);
        row->addWidget(new QLabel(qs(platformBadge(item.platform)), card));
        if (count > 0) row->addWidget(new QLabel(qs(app::tr("{0} lançamentos", {std::to_string(count)})), card));
        row->addStretch();
        column->addLayout(row);
        list_->addWidget(card);
    }
    if (items.empty()) list_->addWidget(textLabel(app::tr("Nenhuma versão pendente neste aparelho."), content));
    list_->addStretch();
}

bool SyncHistoryPage::recover(const std::string& key, bool confirm) {
    if (busy_) return false;
    std::optional<SyncConflict> chosen;
    for (const SyncConflict& item : ledger_.sync().readSyncConflicts()) {
        if (item.key == key) chosen = item;
    }
    if (!chosen) return false;
    if (confirm) {
        QMessageBox box(QMessageBox::Question, qs(app::tr("Recuperar esta versão?")), qs(recoverQuestion(*chosen)),
                        QMessageBox::NoButton, this);
        QPushButton* yes = box.addButton(qs(app::tr("Recuperar")), QMessageBox::AcceptRole);
        box.addButton(qs(app::tr("Cancelar")), QMessageBox::RejectRole);
        box.exec();
        if (box.clickedButton() != yes) return false;
    }
    busy_ = true;
    bool done = false;
    try {
        ledger_.sync().recoverSyncVersion(key);
        done = true;
    } catch (const std::exception&) {
        QMessageBox::warning(this, windowTitle(), qs(app::tr("Não foi possível recuperar agora. A cópia continua guardada.")));
    }
    busy_ = false;
    reload();
    return done;
}

} // namespace app::sync
