// Stand-ins for the window's dialog handlers while their own file is not yet in the tree.
#include "FrmSURK_QZ.h"

void TFormSURK_QZ3::LoadSiteSettings() {}
void TFormSURK_QZ3::EinrichtungsIDndern1Click() {}
void TFormSURK_QZ3::Versorgungsstufendern1Click() {}
bool TFormSURK_QZ3::WriteRegString(const QString&, const QString&, const QString&) { return true; }
bool TFormSURK_QZ3::WriteRegInteger(const QString&, const QString&, int) { return true; }
void TFormSURK_QZ3::LoadSearchParams() {}
void TFormSURK_QZ3::CB_Fall_EinschrClick() {}
void TFormSURK_QZ3::B_SearchClick() {}
void TFormSURK_QZ3::PopupMenu1Popup() {}
void TFormSURK_QZ3::SURKExport1Click() {}
