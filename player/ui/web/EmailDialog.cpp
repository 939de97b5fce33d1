/*
 * Gives the dialog's destructor its one definition; all behaviour comes from BrowserDialog.
 */
#include "EmailDialog.h"

namespace Sonvia::UI {

EmailDialog::~EmailDialog() = default;

}  // namespace Sonvia::UI
