#pragma once
// What the generator windows show after a book was written: the checker (src/check) ran on the new
// file; with problems found, a window lists them and lets the user save the list, since a book with
// problems is still written and stored (the user decides whether to send it).
#include <QString>

class QWidget;

// Shows the message with the report's text and a "Salvar lista..." button.
void MostraVerificacao(const QString& mensagem, const QString& relatorio, QWidget* parent = nullptr);
