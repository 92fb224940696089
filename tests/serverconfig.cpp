/*
 * Builds the text by concatenation, with the path in UTF-8 between quotes.
 */
#include "serverconfig.h"

QByteArray serverConfigLines(quint16 port, const QString &keyFile)
{
    return "\nSTARS_Server 127.0.0.1\nSTARS_Port " + QByteArray::number(port) + "\nKey_File_Name \""
        + keyFile.toUtf8() + "\"\n";
}
