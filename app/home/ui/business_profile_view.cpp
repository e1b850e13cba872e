/*
 * Shows and edits the company's name and logo, and offers the year selector. readStored fills the
 * widgets from the home's books at the start and on each change of them, while pickLogo and save
 * hand their work to the home's run and touch the view again only in the success callback, once a
 * QPointer shows that it still exists. A picked logo stays in logo_ until save writes it together
 * with the name. The year belongs to the home's shared selection and applies at once, without a
 * save.
 */
#include "app/home/ui/business_profile_view.h"
#include "app/shell/ui/app_dialog.h"

#include <memory>
#include <stdexcept>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QStandardPaths>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/home/history_rules.h"
#include "app/home/ui/home_context.h"
#include "app/shell/ui/file_choosers.h"
#include "app/shell/ui/language_scope.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/qt_text.h"
#include "app/store/usage.h"
#include "app/home/ui/home_panel.h"
#include "app/home/ui/year_selector.h"
#include "core/errors.h"
#include "core/text.h"

namespace app {

namespace {

constexpr int kLogoSize = 96;
// Actions stand in one row from this width on.
constexpr int kRowWidth = 480;

QString chooseImage(QWidget* parent) {
    return chooseFileToOpen(parent, t("Escolher logotipo"), t("Imagens") + " (*.png *.jpg *.jpeg *.gif *.bmp *.webp)",
                            QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
}

// The logo cut to a circle.
QPixmap roundPicture(const core::Bytes& png, int size) {
    QPixmap source;
    source.loadFromData(png.data(), static_cast<uint>(png.size()), "PNG");
    QPixmap round(size, size);
    round.fill(Qt::transparent);
    // Bytes that do not load as PNG leave a fully transparent picture instead of failing.
    if (source.isNull()) return round;
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(0, 0, size, size);
    painter.setClipPath(circle);
    // Expanding makes the shorter side fill the circle and lets the longer one run over: at size
    // 96 a 200 × 100 logo becomes 192 × 96, and its left 96 columns are what shows.
    painter.drawPixmap(0, 0, source.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    return round;
}

} // namespace

// Turns a picture file into PNG bytes, the format roundPicture loads. A broken size limit throws
// Refusal with its own text, a failure to decode or encode a plain runtime_error. A missing file
// has size 0, so it passes the first check and fails at the read.
core::Bytes logoAsPng(const QString& path) {
    if (QFileInfo(path).size() > kMaxLogoFileBytes) throw Refusal("Escolha uma imagem de até 4 MB.");
    QImageReader reader(path);
    // Room for the largest accepted picture at 16 bits per channel.
    reader.setAllocationLimit(kMaxLogoSide * kMaxLogoSide * 8 / (1024 * 1024));
    const auto tooLarge = [](QSize size) {
        return size.width() > kMaxLogoSide || size.height() > kMaxLogoSide;
    };
    // Asked before decoding, so an oversized picture is refused without spending memory on its
    // pixels. Formats that cannot tell their size answer an invalid one, which is why the decoded
    // image is measured again below.
    const QSize announced = reader.size();
    if (announced.isValid() && tooLarge(announced)) {
        throw Refusal("Escolha uma imagem de até 4096 × 4096 pixels.");
    }
    const QImage image = reader.read(); // the first frame
    if (image.isNull()) throw std::runtime_error("the image does not decode");
    if (tooLarge(image.size())) throw Refusal("Escolha uma imagem de até 4096 × 4096 pixels.");
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw std::runtime_error("the image does not encode as PNG");
    return core::Bytes(png.begin(), png.end());
}

BusinessProfileView::ImageChooser BusinessProfileView::imageDialog() { return chooseImage; }

BusinessProfileView::BusinessProfileView(HomeContext& home, QWidget* parent, ImageChooser chooser)
    : QWidget(parent), home_(home), chooseImage_(chooser ? std::move(chooser) : imageDialog()) {
    setObjectName("business-profile");
    auto* column = new QVBoxLayout(this);
    title_ = newPageTitle();
    column->addWidget(title_);
    frameAsPanel(this, column);
    logoButton_ = new QToolButton;
    logoButton_->setObjectName("business-logo");
    logoButton_->setAutoRaise(true);
    // The 8 extra pixels leave a margin of 4 on each side of the icon.
    logoButton_->setFixedSize(kLogoSize + 8, kLogoSize + 8);
    logoButton_->setIconSize({kLogoSize, kLogoSize});
    column->addWidget(logoButton_, 0, Qt::AlignHCenter);
    nameLabel_ = new QLabel;
    column->addWidget(nameLabel_);
    name_ = new QLineEdit;
    name_->setObjectName("business-name");
    name_->setMaxLength(100);
    nameLabel_->setBuddy(name_);
    column->addWidget(name_);
    nameError_ = new QLabel;
    nameError_->setObjectName("business-name-error");
    nameError_->setStyleSheet("color: #b3261e;");
    nameError_->hide();
    column->addWidget(nameError_);
    usageLabel_ = new QLabel;
    column->addWidget(usageLabel_);
    usage_ = new QLineEdit;
    usage_->setObjectName("business-usage");
    usage_->setReadOnly(true);
    usageLabel_->setBuddy(usage_);
    column->addWidget(usage_);
    yearLabel_ = new QLabel;
    column->addWidget(yearLabel_);
    year_ = new QComboBox;
    year_->setObjectName("business-year");
    yearLabel_->setBuddy(year_);
    column->addWidget(year_, 0, Qt::AlignLeft);

    // Starts as a column; resizeEvent turns it into a row once the view is wide enough.
    actions_ = new QBoxLayout(QBoxLayout::TopToBottom);
    saveAndFiscal_ = new QPushButton;
    saveAndFiscal_->setObjectName("save-and-fill-fiscal");
    saveAndFiscal_->setIcon(programIcon(ProgramIcon::details));
    saveAndFiscal_->setDefault(true);
    saveOnly_ = new QPushButton;
    saveOnly_->setObjectName("save-business-only");
    saveOnly_->setFlat(false);
    note_ = new QLabel;
    note_->setObjectName("fiscal-later-note");
    note_->setWordWrap(true);
    // In a row the stretch of 5 gives this button the spare width, while the other keeps its
    // natural size.
    actions_->addWidget(saveAndFiscal_, 5);
    actions_->addWidget(saveOnly_);
    column->addLayout(actions_);
    // Below the buttons: beside them it wrapped into a narrow column.
    column->addWidget(note_);
    column->addStretch();

    connect(logoButton_, &QToolButton::clicked, this, &BusinessProfileView::pickLogo);
    connect(saveAndFiscal_, &QPushButton::clicked, this, [this] { save(true); });
    connect(saveOnly_, &QPushButton::clicked, this, [this] { save(false); });
    // textEdited comes from typing alone, so a setText from readStored does not hide the error.
    connect(name_, &QLineEdit::textEdited, nameError_, &QWidget::hide);
    // Return in the name saves the profile, as in a dialog.
    connect(name_, &QLineEdit::returnPressed, this, [this] { save(false); });
    connect(&home_, &HomeContext::booksChanged, this, &BusinessProfileView::readStored);
    connect(&home_, &HomeContext::opened, this, &BusinessProfileView::readStored);
    connect(&home_, &HomeContext::busyChanged, this, &BusinessProfileView::setBusy);
    connect(&home_, &HomeContext::selectionChanged, this, &BusinessProfileView::showYears);
    // activated reports the user's choices only, so refilling the box in showYears does not come
    // back as a choice.
    connect(year_, &QComboBox::activated, this, &BusinessProfileView::chooseYear);
    new LanguageScope(this, [this] { retranslate(); });
    // The signals above tell of later changes only, so the present state is fetched by hand once.
    readStored();
    retranslate();
    setBusy(home_.busy());
}

BusinessProfileView::~BusinessProfileView() = default;

void BusinessProfileView::retranslate() {
    title_->setText(t("Sua empresa"));
    logoButton_->setToolTip(t("Escolher logotipo"));
    logoButton_->setAccessibleName(logoButton_->toolTip());
    nameLabel_->setText(t("Nome comercial"));
    usageLabel_->setText(t("Como você vai usar o app?"));
    usage_->setText(qs(usageLabel(Usage::commercial)));
    saveAndFiscal_->setText(qs(app::tr("Preencher Dados Fiscais (pode ser preenchido mais tarde)")));
    saveOnly_->setText(t("Salvar empresa"));
    note_->setText(qs(app::tr("Se não preencheu os dados fiscais, terá que fazer isso mais tarde.")));
    // A hidden error needs no new text, since save sets it each time before showing it.
    if (nameError_->isVisible()) nameError_->setText(t("Informe um nome."));
    yearLabel_->setText(t("Ano"));
    showYears();
}

// The plain year selector: the history's years without "all years".
void BusinessProfileView::showYears() {
    yearSelector(*year_, home_.books(), home_.year());
}

void BusinessProfileView::chooseYear(int index) {
    if (index < 0) return;
    const int value = year_->itemData(index).toInt();
    // toInt answers 0 for an entry without a number, and such an entry leaves the selection as it
    // is.
    if (value == 0) return;
    // Changed on a copy of the whole selection, so its other fields keep their values.
    HomeSelection selection = home_.selection();
    selection.selectedYear = value;
    home_.setSelection(selection);
}

void BusinessProfileView::readStored() {
    const auto& business = home_.books().business;
    // A logo picked but not saved gives way to the stored one.
    logo_ = business ? business->logo : std::nullopt;
    // A name being typed survives a refresh of the books: typing marks the field as modified, and
    // save clears the mark once the name is stored.
    if (!name_->isModified()) name_->setText(business ? qs(business->name) : QString());
    showLogo();
    showYears();
}

void BusinessProfileView::showLogo() {
    if (logo_) {
        logoButton_->setIcon(QIcon(roundPicture(*logo_, kLogoSize)));
    } else {
        logoButton_->setIcon(programIcon(ProgramIcon::addPhoto));
    }
}

void BusinessProfileView::setBusy(bool busy) {
    // The usage field is left out because it is read-only anyway. The casts give the braced list
    // one common element type.
    for (QWidget* control : {static_cast<QWidget*>(logoButton_), static_cast<QWidget*>(name_),
                             static_cast<QWidget*>(year_), static_cast<QWidget*>(saveAndFiscal_), static_cast<QWidget*>(saveOnly_)}) {
        control->setEnabled(!busy);
    }
}

void BusinessProfileView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A width of 480 already gives the row, 479 still the column.
    actions_->setDirection(event->size().width() >= kRowWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void BusinessProfileView::pickLogo() {
    if (home_.busy()) return;
    // The chooser may run an event loop of its own, during which this view can be deleted; self is
    // null then, and no member may be touched.
    QPointer<BusinessProfileView> self(this);
    const QString path = chooseImage_(this);
    if (!self || path.isEmpty()) return;
    // Shared by both callbacks: the action fills it and the success callback takes the bytes out.
    // The action itself captures no widget.
    auto decoded = std::make_shared<core::Bytes>();
    home_.run([path, decoded](Ledger&) { *decoded = logoAsPng(path); }, app::tr("Não foi possível abrir esta imagem."),
              [self, decoded] {
                  if (!self) return;
                  self->logo_ = std::move(*decoded);
                  self->showLogo();
              },
              false); // only a picture read: the books are unchanged
}

void BusinessProfileView::save(bool thenFiscal) {
    if (home_.busy()) return;
    // Surrounding blanks do not count, so a name of spaces alone is refused as empty.
    const std::string name = core::trim(name_->text().toStdString());
    if (name.empty()) {
        nameError_->setText(t("Informe um nome."));
        nameError_->show();
        name_->setFocus(Qt::OtherFocusReason);
        return;
    }
    nameError_->hide();
    // Noted before the action runs, because afterwards the books may already hold the new company.
    const bool first = !home_.books().business;
    // A copy of what the screen holds now, so typing during the save cannot alter it. An unchanged
    // logo goes along too, as logo_ holds the stored one.
    Business business{name, logo_, Usage::commercial};
    QPointer<BusinessProfileView> self(this);
    home_.run([business](Ledger& ledger) { ledger.saveBusiness(business); },
              app::tr("Não foi possível salvar os dados da empresa."), [self, first, thenFiscal] {
                  if (!self) return;
                  // Only a focused widget inside this view gives up the focus; one elsewhere in
                  // the window keeps it.
                  if (QWidget* focused = QApplication::focusWidget(); focused && self->isAncestorOf(focused)) {
                      focused->clearFocus();
                  }
                  // From here on readStored may fill the name from the books again.
                  self->name_->setModified(false);
                  // Only the very first profile resets the directory search; later saves leave the
                  // selection alone.
                  if (first) {
                      HomeSelection selection = self->home_.selection();
                      selection.directorySearch.clear();
                      self->home_.setSelection(selection);
                  }
                  self->home_.notice(t("Perfil salvo neste aparelho."));
                  emit self->saved(first);
                  if (thenFiscal) emit self->fiscalRequested();
              });
}

} // namespace app
