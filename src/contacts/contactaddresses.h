#pragma once

#include <QString>
#include <QUrl>

// The addresses the contacts registry hands to the desktop, made only from what is
// safe to hand over: a stored text that would have the desktop open a local file or
// start a program gives an empty address, and nothing is opened.
namespace ContactAddresses {

// An http or https address from the stored web text; a bare "www." address is taken
// as http. Anything else (no scheme, file:, a path, another scheme, no host) is empty.
QUrl web(const QString &stored);

// "mailto:" and the stored address, when the text is one plain address (local part,
// "@", domain) with nothing the mail program would read as further orders (no "?",
// no blanks, no second address).
QUrl mail(const QString &stored);

} // namespace ContactAddresses
