/*
 * Each call logs its question before taking the oldest queued answer, so a test queues its answers
 * in the order the questions will come.
 */
#include "support/scripteddialogs.h"

bool ScriptedDialogs::confirm(const QString &text)
{
    confirmations << text;
    return confirmAnswers.isEmpty() ? false : confirmAnswers.dequeue();
}

UserDialogs::CloseAnswer ScriptedDialogs::closePrompt(const QString &text)
{
    closePrompts << text;
    return closeAnswers.isEmpty() ? CloseAnswer::Annulla : closeAnswers.dequeue();
}

QString ScriptedDialogs::openFileName(const QString &caption, const QString &dir, const QString &)
{
    fileQuestions << caption;
    fileDirs << dir;
    // Open and save dialogs draw on this same queue, so their answers must be interleaved in call
    // order.
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QString ScriptedDialogs::saveFileName(const QString &caption, const QString &dir, const QString &)
{
    fileQuestions << caption;
    fileDirs << dir;
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}
