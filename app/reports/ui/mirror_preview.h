#pragma once

#include <functional>
#include <string>

#include <QByteArray>
#include <QString>

#include "app/reports/blue_tax_mirror.h"
#include "app/reports/white_tax_mirror.h"

class QWidget;

namespace app {

// Takes the preview's save (false) or print (true) back to the screen that
// opened it, which saves its own state first.
using MirrorOutput = std::function<void(bool print)>;

// A full-window preview of a PDF built off the UI thread, its pages drawn as
// pictures, with a save and a print button: handed to onOutput when given,
// else saving and printing the shown bytes under fileName.
void showPdfPreview(QWidget* parent, const std::string& title, const std::string& fileName,
                    std::function<QByteArray()> build, MirrorOutput onOutput);

void showWhiteTaxMirrorPreview(QWidget* parent, const WhiteTaxMirror& mirror, MirrorOutput onOutput);
void showBlueTaxMirrorPreview(QWidget* parent, const BlueTaxMirror& mirror, MirrorOutput onOutput);

} // namespace app
