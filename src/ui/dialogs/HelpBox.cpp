#include "HelpBox.h"

#include "HelpPages.h"
#include "Pictures.h"
#include "WindowStyle.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWidget>

namespace sortiva {

namespace {

constexpr int LineHeight = 15;
constexpr int PageWidth = 347;

QToolButton* PageButton(QWidget* parent, const QString& caption, QRect geometry)
{
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setCheckable(true);
    button->setAutoRaise(false);
    button->setGeometry(geometry);
    return button;
}

} // namespace

HelpBox::HelpBox(QWidget* parent) : QDialog(parent)
{
    UseSystemMenuFrame(*this, Qt::Dialog, QStringLiteral("Help"));
    setFont(DialogFont(font(), 8)); // also keeps the page's lines within its width
    setFixedSize(353, 478);

    TextSortiva = new HelpPageText(HelpPages::Sortiva(), this);
    TextOptions = new HelpPageText(HelpPages::Options(), this);
    TextPrinciple = new HelpPageText(HelpPages::Principle(), this);

    ScrollBox = new QScrollArea(this);
    ScrollBox->setGeometry(2, 3, PageWidth, 437);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox->verticalScrollBar()->setTracking(true);
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setBackgroundRole(QPalette::Window); // the page shows the window's own background

    auto* panel = new QWidget(this);
    panel->setGeometry(0, 3, 332, 22);
    btSortiva = PageButton(panel, QStringLiteral("Sortiva"), {7, 1, 109, 15});
    btOptions = PageButton(panel, QStringLiteral("Options"), {115, 1, 109, 15});
    btPrinciple = PageButton(panel, QStringLiteral("Calculation info"), {223, 1, 109, 15});
    btSortiva->setChecked(true);
    auto* pages = new QButtonGroup(this);
    pages->setExclusive(true);
    for (QToolButton* b : {btSortiva, btOptions, btPrinciple})
        pages->addButton(b);
    connect(btSortiva, &QToolButton::clicked, this, &HelpBox::DrawSortiva);
    connect(btOptions, &QToolButton::clicked, this, &HelpBox::DrawOptions);
    connect(btPrinciple, &QToolButton::clicked, this, &HelpBox::DrawPrinciple);

    btOK = new QToolButton(this);
    btOK->setText(QStringLiteral("OK"));
    btOK->setIcon(Pictures::OkIcon());
    btOK->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btOK->setGeometry(146, 449, 56, 25);
    connect(btOK, &QToolButton::clicked, this, &QDialog::hide);
}

void HelpBox::ShowFirstPage()
{
    // Opening shows the general page with its button down, whichever was left down.
    btSortiva->setChecked(true);
    DrawSortiva();
}

void HelpBox::DrawSortiva()
{
    RenderPage(*TextSortiva);
}

void HelpBox::DrawOptions()
{
    RenderPage(*TextOptions);
}

void HelpBox::DrawPrinciple()
{
    RenderPage(*TextPrinciple);
    const qreal dpr = page_.devicePixelRatio();
    QPainter painter(&page_);
    painter.drawPixmap(QPointF(260, 595), Pictures::CombinationSymbol(dpr));
    painter.drawPixmap(QPointF(5, 645), Pictures::CombinationTotal(dpr));
    painter.end();
    PageImage->setPixmap(page_);
}

void HelpBox::ResetPage()
{
    delete PageImage;
    PageImage = new QLabel;
    PageImage->setAutoFillBackground(false);
    PageImage->move(0, 0);
    ScrollBox->setWidget(PageImage); // the scroll box owns the picture
    ScrollBox->verticalScrollBar()->setValue(0);
    PageImage->show();
}

void HelpBox::RenderPage(const HelpPageText& text)
{
    ResetPage();
    const int height = static_cast<int>(text.Lines.size()) * LineHeight;
    const qreal dpr = devicePixelRatioF();
    page_ = QPixmap(QSize(PageWidth, std::max(height, 1)) * dpr);
    page_.setDevicePixelRatio(dpr);
    page_.fill(Qt::transparent);
    drawn_.clear();

    QPainter painter(&page_);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFont plain = font();
    for (int k = 0; k < text.Lines.size(); ++k) {
        const StyledLine line = ParseStyledLine(text.Lines[k]);
        QFont styled = plain;
        styled.setBold(line.Bold);
        styled.setUnderline(line.Underline);
        painter.setFont(styled);
        painter.drawText(QRect(5, k * LineHeight, PageWidth - 5, LineHeight),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, line.Text);
        drawn_.push_back(line);
    }
    painter.end();
    PageImage->setPixmap(page_);
    PageImage->resize(PageWidth, height);
}

int HelpBox::PageHeight() const
{
    return PageImage ? PageImage->height() : 0;
}

} // namespace sortiva
