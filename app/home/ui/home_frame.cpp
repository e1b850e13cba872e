#include "app/home/ui/home_frame.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/qt_text.h"
#include "app/store/usage.h"

namespace app {

namespace {

// One line, cut with an ellipsis when it does not fit.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    void setFullText(const QString& text) {
        full_ = text;
        setToolTip(text);
        updateGeometry();
        update();
    }
    QString fullText() const { return full_; }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(full_) + 2, fontMetrics().height()}; }
    QSize minimumSizeHint() const override { return {40, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(full_, Qt::ElideRight, width()));
    }

private:
    QString full_;
};

} // namespace

HomeNavigation::HomeNavigation(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this)) {
    setObjectName("home-navigation");
    setFixedHeight(64);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);
    const ProgramIcon icons[] = {ProgramIcon::dashboard, ProgramIcon::receipt, ProgramIcon::storefront,
                                 ProgramIcon::client};
    for (int section = 0; section < 4; ++section) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString("home-section-%1").arg(section));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(24, 24));
        button->setIcon(programIcon(icons[section], QColor(0x16, 0x3E, 0x63)));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setStyleSheet("QToolButton { border:none; border-radius:14px; color:#1D2B36; padding:2px 6px; }"
                              "QToolButton:checked { background:#C9DEF0; font-weight:600; }"
                              "QToolButton:hover:!checked { background:#E3EEF8; }");
        group_->addButton(button, section);
        row->addWidget(button);
    }
    group_->button(0)->setChecked(true);
    connect(group_, &QButtonGroup::idClicked, this, &HomeNavigation::chosen);
    retranslate();
}

void HomeNavigation::setSelected(int section) {
    if (auto* button = group_->button(section)) button->setChecked(true);
}

int HomeNavigation::selected() const { return group_->checkedId(); }

QAbstractButton* HomeNavigation::destination(int section) const { return group_->button(section); }

void HomeNavigation::retranslate() {
    const char* labels[] = {"Painel", "Histórico", "Fornecedor", "Cliente"};
    for (int section = 0; section < 4; ++section) group_->button(section)->setText(qs(app::tr(labels[section])));
}

void HomeNavigation::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xF3, 0xF8, 0xFC));
    painter.setPen(QColor(0xC4, 0xD4, 0xE2));
    painter.drawLine(rect().topLeft(), rect().topRight());
    painter.drawLine(rect().bottomLeft(), rect().bottomRight());
}

HomeTitle::HomeTitle(QWidget* parent)
    : QWidget(parent), logo_(new QLabel(this)), name_(new ElidedLabel(this)), usage_(new QLabel(this)) {
    setObjectName("home-title");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    logo_->setFixedSize(40, 40);
    row->addWidget(logo_);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    name_->setObjectName("home-title-name");
    QFont nameFont = name_->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.35);
    name_->setFont(nameFont);
    name_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    column->addWidget(name_);
    QFont usageFont = usage_->font();
    usageFont.setPointSizeF(9);
    usage_->setFont(usageFont);
    column->addWidget(usage_);
    row->addLayout(column, 1);
}

void HomeTitle::show(const std::optional<Business>& business, const QPixmap& branding) {
    if (!business) {
        logo_->hide();
        usage_->hide();
        static_cast<ElidedLabel*>(name_)->setFullText(qs(AppLanguage::pick("Tolvek Veículos", "Tolvek 車両版")));
        return;
    }
    QPixmap source;
    if (business->logo) {
        source.loadFromData(business->logo->data(), static_cast<uint>(business->logo->size()));
    }
    if (source.isNull()) source = branding;
    const int size = logo_->width();
    const qreal ratio = devicePixelRatioF();
    QPixmap round(QSize(size, size) * ratio);
    round.setDevicePixelRatio(ratio);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, size, size));
    painter.setClipPath(clip);
    if (source.isNull()) {
        // No picture at all: the initial on the edition's blue.
        painter.fillRect(QRectF(0, 0, size, size), QColor(0x27, 0x4D, 0x76));
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(size / 2);
        painter.setFont(font);
        const QString name = qs(business->name).trimmed();
        painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, name.isEmpty() ? "T" : name.left(1).toUpper());
    } else {
        painter.fillRect(QRectF(0, 0, size, size), Qt::white);
        const QPixmap scaled = source.scaled(QSize(size, size) * ratio, Qt::KeepAspectRatioByExpanding,
                                             Qt::SmoothTransformation);
        painter.drawPixmap(QRectF(0, 0, size, size), scaled,
                           QRectF((scaled.width() - size * ratio) / 2, (scaled.height() - size * ratio) / 2,
                                  size * ratio, size * ratio));
    }
    painter.end();
    logo_->setPixmap(round);
    logo_->show();
    static_cast<ElidedLabel*>(name_)->setFullText(qs(business->name));
    usage_->setText(qs(usageLabel(Usage::commercial)));
    usage_->show();
}

QString HomeTitle::name() const { return static_cast<ElidedLabel*>(name_)->fullText(); }

} // namespace app
