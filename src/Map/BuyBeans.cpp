/*
 * Sets up the shared purchase dialog with "jinbi.png" as its currency icon and takes tBtn_contiue
 * out of use.
 */
#include "BuyBeans.h"

void BuyBeans::initUI() {
    initBase();
    if (sp_diamond) sp_diamond->setFrame("jinbi.png");
    if (tBtn_contiue) {
        tBtn_contiue->setVisible(false);
        tBtn_contiue->setEnabled(false);
    }
}
