/*
 * Builds a form of five combo boxes for narrowing a report and turns the picked items back into a
 * ReportFilter. Each item carries its value as a string in the item data, with "0" or an empty
 * string standing for no restriction, so reading back needs no lookup by visible text. The current
 * filter preselects the boxes. The result is filled in only by the apply button, just before it
 * closes the dialog, so leaving any other way answers an empty optional.
 */
#include "app/reports/ui/report_filter_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/reports/cash_flow_report.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/qt_text.h"

namespace app {
namespace {

QComboBox* choiceField(QVBoxLayout* column, const char* label, const char* name) {
    column->addWidget(new QLabel(qs(app::tr(label))));
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(10);
    column->addWidget(box);
    return box;
}

// findData gives -1 for a value that is not offered, and max raises it to 0, the first item. An
// activity that no entry has any more thus shows as "all", and applying then drops that
// restriction.
void select(QComboBox* box, const QString& value) { box->setCurrentIndex(std::max(0, box->findData(value))); }

// Reads back the empty string of the "all" items as nullopt, so the filter holds either a real
// value or nothing, and no empty id.
std::optional<std::string> chosen(QComboBox* box) {
    const QString value = box->currentData().toString();
    if (value.isEmpty()) return std::nullopt;
    return value.toStdString();
}

} // namespace

std::optional<ReportFilter> chooseReportFilter(QWidget* parent, const ReportFilter& filter,
                                               const std::vector<int>& years, const std::vector<Entry>& entries,
                                               const EntryLabelOf& activityLabel, const EntryLabelOf& categoryLabel) {
    // The apply handler writes into this local, which relies on showAppDialog returning only once
    // the dialog is closed.
    std::optional<ReportFilter> result;
    showAppDialog(parent, [&](QDialog& dialog) -> QWidget* {
        auto* body = new QWidget;
        body->setFixedWidth(420);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);

        auto* year = choiceField(column, "Ano", "filter-year");
        for (int y : years) year->addItem(QString::number(y), QString::number(y));
        select(year, QString::number(filter.year));

        auto* month = choiceField(column, "Mês", "filter-month");
        month->addItem(qs(app::tr("Todos os meses")), QStringLiteral("0"));
        for (int m = 1; m <= 12; ++m) month->addItem(QString::number(m) + QStringLiteral("月"), QString::number(m));
        select(month, QString::number(filter.month.value_or(0)));

        auto* type = choiceField(column, "Tipo", "filter-type");
        type->addItem(qs(app::tr("Receitas e despesas")), QString());
        type->addItem(qs(app::tr("Receitas")), QStringLiteral("income"));
        type->addItem(qs(app::tr("Despesas")), QStringLiteral("expense"));
        // Three states become strings here: unset gives the empty "all" value, true gives "income"
        // and false "expense".
        select(type, filter.isIncome ? (*filter.isIncome ? QStringLiteral("income") : QStringLiteral("expense")) : QString());

        auto* activity = choiceField(column, "Atividade ou item", "filter-activity");
        activity->addItem(qs(app::tr("Todas as atividades e itens")), QString());
        for (const auto& [id, label] :
             filterChoices(entries, [](const Entry& e) { return e.activityId; }, activityLabel))
            activity->addItem(qs(label), qs(id));
        select(activity, qs(filter.activityId.value_or("")));

        auto* category = choiceField(column, "Classificação fiscal", "filter-category");
        category->addItem(qs(app::tr("Todas as classificações")), QString());
        for (const auto& [key, label] :
             filterChoices(entries, [](const Entry& e) { return e.category; }, categoryLabel))
            category->addItem(qs(label), qs(key));
        select(category, qs(filter.category.value_or("")));

        auto* cancel = new QPushButton(qs(app::tr("Cancelar")));
        cancel->setObjectName("filter-cancel");
        auto* apply = new QPushButton(qs(app::tr("Aplicar filtro")));
        apply->setObjectName("filter-apply");
        apply->setDefault(true);
        QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.reject(); });
        // The box pointers are copied because they are locals of the builder lambda, which has
        // returned by the time of a click; result belongs to the outer function and is still alive
        // then.
        QObject::connect(apply, &QPushButton::clicked, &dialog, [&, year, month, type, activity, category] {
            ReportFilter chosenFilter{year->currentData().toString().toInt()};
            // "0" is the item for all months and leaves month unset, while "3" sets it to 3.
            if (const int m = month->currentData().toString().toInt(); m != 0) chosenFilter.month = m;
            if (const auto side = chosen(type)) chosenFilter.isIncome = *side == "income";
            chosenFilter.activityId = chosen(activity);
            chosenFilter.category = chosen(category);
            result = chosenFilter;
            closeDialog(dialog, true);
        });
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(body);
        return dialogContent(dialog, qs(app::tr("Filtro do relatório")), scroll, {cancel, apply});
    });
    return result;
}

} // namespace app
