/*
 * Gives the login dialog's destructor its one definition, outside the header.
 */
#include "LoginDialog.h"

namespace Sonvia::UI {

LoginDialog::~LoginDialog() = default;

}  // namespace Sonvia::UI
