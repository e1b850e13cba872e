/*
 * Shows the declaration guide as a scrolling dialog, with its full text in Portuguese and Japanese
 * held in the code. The chapters sit in one constant table that is built at first use. On each
 * opening, showEtaxGuide walks that table, picks the current language for every title and body,
 * and stacks them as labels in one column inside a scroll area above a close button. The text
 * reads nothing from the declaration, so its amounts, menu names and button names are fixed words
 * that have to be edited here when the screens or rules they describe change.
 */
#include "app/declaration/ui/etax_guide.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/qt_text.h"

namespace app {

namespace {

// The language is picked at the moment of the call, not when the table is built, so a guide opened
// after a language change comes up in the new language.
QString pickEtaxGuide(std::string_view portuguese, std::string_view japanese) {
    return qs(AppLanguage::pick(portuguese, japanese));
}

} // namespace

// The table is a function-local static, so it is built once, and the returned reference stays
// valid until the program ends. The string views in it point at string literals, which live just
// as long, so nothing here is copied or freed.
const std::vector<GuideChapter>& etaxGuideChapters() {
    // The four texts of a chapter are matched by position: Portuguese title, Japanese title,
    // Portuguese body, Japanese body. Swapping two still compiles and shows the wrong language.
    // Neighbouring literals join without a separator, so a line ends only where "\n" is written.
    // The chapter number is part of each title, so inserting a chapter means renumbering the later
    // ones in both languages.
    static const std::vector<GuideChapter> chapters = {
        {"1) Quem pode declarar pelo Tolvek", "1) Tolvekで申告できる人",
         "• Assalariados (給与所得)\n"
         "• Aposentados e pensionistas (年金)\n"
         "• Investidores com ações e dividendos (株式・配当)\n"
         "• Proprietários com renda de aluguel (不動産所得)\n"
         "• Autônomos e pequenos negócios de pessoa física (個人事業主)\n"
         "Empresas (株式会社, 合同会社, 有限会社) declaram o imposto de pessoa jurídica (法人税) à parte e não usam esta "
         "tela.\n"
         "Quem tem só salário e teve o ajuste de fim de ano (年末調整) feito pelo empregador muitas vezes não precisa "
         "declarar.\n"
         "O preparo considera residência no Japão durante todo o ano; alguns casos especiais ainda não são calculados e "
         "aparecem como pendências.",
         "• 給与所得者\n"
         "• 年金受給者\n"
         "• 株式・配当のある投資家\n"
         "• 不動産所得のある方\n"
         "• 個人事業主\n"
         "株式会社・合同会社・有限会社は法人税を別に申告するため、この画面は使えません。\n"
         "給与のみで勤務先が年末調整をした方は、申告が不要なことが多いです。\n"
         "1年を通じて日本に住んでいることを前提にしています。一部の特殊なケースはまだ計算できず、確認事項として表示されます。"},
        {"2) Perfil inicial e Shiroiro ou Aoiro", "2) 初期設定と白色・青色申告",
         "No primeiro uso você responde \"Como você vai usar o app?\": uso pessoal (家計簿), para uma casa sem negócio, "
         "ou uso comercial (事業用), para autônomos. A escolha pode ser revista em \"Configurações do perfil\".\n"
         "Nesta tela confira \"Dados do declarante\"; o cartão \"Regime da Declaração\" aparece quando há atividade "
         "comercial ou aluguel.\n"
         "• Shiroiro (branca): a mais simples, sem dedução especial.\n"
         "• Aoiro (azul): exige a aprovação pedida antes à Receita (青色申告承認申請書); escolher no aplicativo não dá esse "
         "direito.\n"
         "  – 10万 (¥100.000): escrituração simples\n"
         "  – 55万 (¥550.000): partidas dobradas, balanço e entrega no prazo\n"
         "  – 65万 (¥650.000): o mesmo que 55万 e entrega pelo e-Tax ou livros eletrônicos qualificados\n"
         "Na dúvida, pergunte à Receita (税務署) ou a um contador (税理士). Quem tem só salário ou pensão não usa o Aoiro.",
         "初めて使うときに「どのように利用しますか？」に答えます。事業のない家庭は家計簿、個人事業主は事業用です。"
         "あとで「プロフィール設定」から変更できます。\n"
         "この画面では「申告者の情報」を確認します。事業や不動産所得があるときは「申告方式」のカードが表示されます。\n"
         "• 白色申告：最も簡単で、特別控除はありません。\n"
         "• 青色申告：事前に税務署へ青色申告承認申請書を提出し、承認を受ける必要があります。アプリで選んでも権利は生じません。\n"
         "  – 10万円：簡易な記帳\n"
         "  – 55万円：複式簿記・貸借対照表・期限内申告\n"
         "  – 65万円：55万円の要件に加え、e-Taxによる申告または優良な電子帳簿\n"
         "わからないときは税務署または税理士に相談してください。給与や年金だけの方は青色申告を使いません。"},
        {"3) Onde lançar cada coisa", "3) どこに入力するか",
         "• Despesas do trabalho: na tela principal do aplicativo, como uso comercial (mercadorias, materiais, aluguel "
         "da loja, combustível do trabalho).\n"
         "• Equipamentos e veículos: no cadastro de bens, para a depreciação.\n"
         "• Deduções pessoais e da família: nesta tela, em \"Outras deduções e opções avançadas\":\n"
         "  – despesas médicas, ou remédios sem receita (self-medication), nunca os dois\n"
         "  – seguro de saúde e pensão (seguro nacional de saúde, pensão nacional, seguro de cuidados)\n"
         "  – seguros de vida e terremoto\n"
         "  – dependentes e cônjuge\n"
         "  – salários (comprovantes Gensen) e pensões recebidas\n"
         "Nunca lance o mesmo valor nos dois lugares, nem digite de novo o que já está no comprovante de salário.\n"
         "Toque num item para corrigir; apague com o ícone da lixeira. Guarde recibos e comprovantes.",
         "• 仕事の経費：アプリのメイン画面に事業用として入力します（商品、材料、店舗の家賃、仕事の燃料など）。\n"
         "• 設備や車両：減価償却のため資産台帳に登録します。\n"
         "• 本人や家族の控除：この画面の「＋ その他の控除・詳細設定（任意）」に入力します。\n"
         "  – 医療費、またはセルフメディケーション（併用不可）\n"
         "  – 社会保険料（国民健康保険、国民年金、介護保険）\n"
         "  – 生命保険料・地震保険料\n"
         "  – 扶養親族・配偶者\n"
         "  – 給与（源泉徴収票）と受け取った年金\n"
         "同じ金額を両方に入力しないでください。源泉徴収票にあるものを重ねて入力する必要はありません。\n"
         "項目をタップすると修正、ごみ箱のアイコンで削除できます。領収書や証明書は保管してください。"},
        {"4) Conferir, salvar e imprimir em PDF", "4) 確認・PDF保存・印刷",
         "1. Confira os avisos em \"Precisa de atenção\" e complete o que falta.\n"
         "2. Toque em \"Visualizar declaração\".\n"
         "3. \"Visualizar formulários\" mostra os espelhos em japonês no formato dos formulários oficiais.\n"
         "4. Use \"Salvar declaração em PDF\" ou \"Imprimir declaração\".\n"
         "Isso funciona sem o envio pelo e-Tax, que não está disponível: nada é transmitido ao governo. O espelho serve "
         "para conferir os dados e copiá-los no formulário oficial; não é um documento aceito pela Receita.\n"
         "Por fim, faça o \"Backup fiscal criptografado\".",
         "1. 「確認が必要です」の注意を確認し、足りない情報を入力します。\n"
         "2. 「申告内容を表示」をタップします。\n"
         "3. 「生成帳票を確認」で、正式様式と同じ配置の確認用帳票を表示します。\n"
         "4. 「確認用PDFを保存」または「確認用資料を印刷」を使います。\n"
         "e-Taxの送信は利用できませんが、これらは送信なしで使えます。国には何も送信されません。確認用帳票はデータの確認と"
         "正式な申告書への転記のためのもので、税務署に提出できる書類ではありません。\n"
         "最後に「暗号化バックアップ」を作成してください。"},
    };
    return chapters;
}

void showEtaxGuide(QWidget* parent) {
    showAppDialog(parent, [parent](QDialog& dialog) -> QWidget* {
        dialog.setObjectName("etax-guide");
        const int room = dialogBodyWidth(parent, 670);
        auto* content = new QWidget;
        // The column is 30 narrower than the area to leave room for the vertical bar, which is
        // always on: with a room of 670 the text gets 640. The horizontal bar is off, so anything
        // wider than that could not be scrolled to.
        content->setFixedWidth(room - 30);
        auto* column = new QVBoxLayout(content);
        // Counts from 0 while the printed titles count from 1, so "guide-title-0" and
        // "guide-body-0" belong to chapter 1.
        int index = 0;
        for (const GuideChapter& chapter : etaxGuideChapters()) {
            auto* title = new QLabel(pickEtaxGuide(chapter.titlePortuguese, chapter.titleJapanese));
            title->setObjectName(QStringLiteral("guide-title-%1").arg(index));
            title->setWordWrap(true);
            title->setStyleSheet("font-weight: bold; font-size: 19px;");
            column->addWidget(title);
            column->addSpacing(8);
            // Escaping has to come before the line breaks are put in; the other way round the
            // "<br>" tags would be escaped too and appear as text. For example, "a & b\nc" becomes
            // "a &amp; b<br>c".
            auto* body = new QLabel(pickEtaxGuide(chapter.bodyPortuguese, chapter.bodyJapanese).toHtmlEscaped().replace("\n", "<br>"));
            body->setObjectName(QStringLiteral("guide-body-%1").arg(index));
            body->setTextFormat(Qt::RichText);
            body->setWordWrap(true);
            // Line spacing is set through rich text because QLabel has no property for it. The
            // label's own text, already escaped, is read back and wrapped in the div.
            body->setText(QStringLiteral("<div style=\"line-height: 140%;\">%1</div>").arg(body->text()));
            column->addWidget(body);
            column->addSpacing(22);
            ++index;
        }
        auto* last = new QLabel(pickEtaxGuide("Confira os formulários antes de confirmar sua declaração.",
                                     "申告内容を確定する前に、申告書をご確認ください。"));
        last->setWordWrap(true);
        column->addWidget(last);
        auto* area = new QScrollArea;
        // The column already has its layout and labels when it is handed over, as QScrollArea
        // needs for showing it properly. From here on the area owns it.
        area->setWidget(content);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setMinimumWidth(room);
        area->setMinimumHeight(480);
        auto* close = new QPushButton(pickEtaxGuide("Fechar", "閉じる"));
        close->setObjectName("guide-close");
        // The false has no effect on the caller, since showEtaxGuide drops the dialog's answer.
        QObject::connect(close, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, false); });
        return dialogContent(dialog, pickEtaxGuide("Guia Prático de Uso", "使い方ガイド"), area, {close});
    });
}

} // namespace app
