/*
 * Tests that translateFailure turns server messages into the Spanish texts the program shows. A
 * rejected login gets a fixed text, and an unopenable file or an unreachable host gets the name
 * from a quoted part. A database held by another engine or a missing permission gets an
 * explanation. Anything else gets the whole message after a generic prefix. The cases also pin the
 * ranking between phrases, case-sensitive matching and the decoding of message bytes in the code
 * page.
 */
#include "app/FailureTranslation.h"

#include <gtest/gtest.h>

namespace envio {
namespace {

// The file and host texts end in a space, ready for the quoted name to follow.
const QString kBadLogin = QStringLiteral("El nombre de Usuario o la clave son incorrectas.");
const QString kNoFile = QStringLiteral("No se encontró el archivo o la ruta ");
const QString kNoHost = QStringLiteral("No se encontró el equipo servidor con nombre ");
const QString kGeneric = QStringLiteral("Se presento el siguiente error: ");

TEST(FailureTranslation, RejectedLoginShowsOnlyTheFixedText) {
    // Whatever follows the phrase, quoted parts included, is dropped.
    EXPECT_EQ(
        translateFailure("Your user name and password are not defined. Ask your database administrator to "
                         "set up a Firebird login.\n\"extra\" text"),
        kBadLogin);
    // Recognised anywhere in the message, ahead of the other phrases.
    EXPECT_EQ(
        translateFailure("Statement failed: Your user name and password are not defined; I/O error for file "
                         "\"x.fdb\""),
        kBadLogin);
}

// The quotes are stripped; only the text between the first two is appended.
TEST(FailureTranslation, UnopenableFileShowsTheFirstQuotedPart) {
    EXPECT_EQ(
        translateFailure("I/O error for file \"C:\\VERTANO\\DATOS\\002\\VERTANO.FDB\"\nError while trying to "
                         "open file\nThe system cannot find the path specified."),
        kNoFile + QStringLiteral("C:\\VERTANO\\DATOS\\002\\VERTANO.FDB"));
    // The quoted part is the first one in the message, wherever it stands.
    EXPECT_EQ(translateFailure("Open \"first\" failed: I/O error for file \"second\""),
              kNoFile + QStringLiteral("first"));
}

// Without a closing quote nothing is appended, and two adjacent quotes append an empty name, which
// leaves the same text.
TEST(FailureTranslation, FewerThanTwoQuotesLeaveTheFixedTextAlone) {
    EXPECT_EQ(translateFailure("I/O error for file x.fdb"), kNoFile);
    EXPECT_EQ(translateFailure("I/O error for file \"x.fdb"), kNoFile);
    EXPECT_EQ(translateFailure("Unable to complete network request to host \"vertano"), kNoHost);
    EXPECT_EQ(translateFailure("I/O error for file \"\""), kNoFile);
}

// Only the host between the quotes is kept; the period and the lines after it are dropped.
TEST(FailureTranslation, UnreachableHostShowsTheQuotedHostName) {
    EXPECT_EQ(
        translateFailure("Unable to complete network request to host \"servidor01\".\nFailed to establish a "
                         "connection."),
        kNoHost + QStringLiteral("servidor01"));
}

// The file text wins, yet it still takes the first quoted part of the message, here the host h.
TEST(FailureTranslation, FileWordingWinsOverTheNetworkWording) {
    EXPECT_EQ(translateFailure("Unable to complete network request to host \"h\". I/O error for file \"f\""),
              kNoFile + QStringLiteral("h"));
}

// The same phrase in another case falls through to the generic prefix with the message unchanged.
TEST(FailureTranslation, PhrasesAreCaseSensitive) {
    const std::string lower = "unable to complete network request to host \"h\"";
    EXPECT_EQ(translateFailure(lower), kGeneric + QString::fromStdString(lower));
    const std::string login = "your user name and password are not defined";
    EXPECT_EQ(translateFailure(login), kGeneric + QString::fromStdString(login));
}

TEST(FailureTranslation, OtherFailuresAreShownWholeAfterThePrefix) {
    EXPECT_EQ(
        translateFailure("violation of PRIMARY or UNIQUE KEY constraint \"PK_X\" on table \"ARTICULO\""),
        kGeneric +
            QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint \"PK_X\" on table \"ARTICULO\""));
    // An empty message yields the bare prefix.
    EXPECT_EQ(translateFailure(""), kGeneric);
}

// The bytes are decoded in the code page both in the generic case and inside a quoted path.
TEST(FailureTranslation, MessageBytesAreReadInTheCodePage) {
    EXPECT_EQ(translateFailure("Fall\xF3 la conexi\xF3n \x80"),
              kGeneric + QStringLiteral("Falló la conexión €"));
    EXPECT_EQ(translateFailure("I/O error for file \"C:\\A\xD1O\\V.FDB\""),
              kNoFile + QStringLiteral("C:\\AÑO\\V.FDB"));
}

// In this wording the first quoted part is the operation, so the path comes from the quotes after
// "for file"; without a closing quote there, nothing is appended.
TEST(FailureTranslation, Firebird3OpenFailureShowsThePathAfterForFile) {
    EXPECT_EQ(translateFailure(
                  "I/O error during \"open\" operation for file \"/srv/datos/002/vertano.fdb\"\n-Error "
                  "while trying to open file\n-No such file or directory"),
              kNoFile + QStringLiteral("/srv/datos/002/vertano.fdb"));
    EXPECT_EQ(
        translateFailure("I/O error during \"CreateFile (open)\" operation for file \"C:\\DATOS\\V.FDB\""),
        kNoFile + QStringLiteral("C:\\DATOS\\V.FDB"));
    EXPECT_EQ(translateFailure("I/O error during \"open\" operation for file \"/x.fdb"), kNoFile);
}

TEST(FailureTranslation, Firebird3OpenFailureRanksWithTheFileWording) {
    // Ahead of the network wording...
    EXPECT_EQ(translateFailure("Unable to complete network request to host \"h\".\nI/O error during \"open\" "
                               "operation for file \"/d/v.fdb\""),
              kNoFile + QStringLiteral("/d/v.fdb"));
    // ...behind the rejected login...
    EXPECT_EQ(
        translateFailure("Your user name and password are not defined. I/O error during \"open\" operation "
                         "for file \"/d/v.fdb\""),
        kBadLogin);
    // ...and the older wording keeps its own quoted part.
    EXPECT_EQ(
        translateFailure("I/O error for file \"old\". I/O error during \"open\" operation for file \"new\""),
        kNoFile + QStringLiteral("old"));
}

// Operations other than open in the same wording stay generic.
TEST(FailureTranslation, OtherFirebird3OperationsAreNotOpenFailures) {
    const std::string read = "I/O error during \"read\" operation for file \"/d/v.fdb\"";
    EXPECT_EQ(translateFailure(read), kGeneric + QString::fromStdString(read));
}

// The lock operation with the engine-instance line gives an explanation naming the path, then the
// server's full text on a new line.
TEST(FailureTranslation, ADatabaseHeldByAnotherEmbeddedEngineIsExplainedWithTheServersText) {
    const std::string held = "I/O error during \"lock\" operation for file \"/v/datos/general.fdb\"\n"
                             "Database already opened with engine instance, incompatible with current";
    EXPECT_EQ(
        translateFailure(held),
        QStringLiteral("La base de datos /v/datos/general.fdb está abierta por otro programa que no permite "
                       "compartirla. Ciérrelo e intente de nuevo.\n") +
            QString::fromStdString(held));
}

// A table in the permission message is named in the explanation, and any other object, here a
// procedure, gets a general text; both keep the server's text after a line break.
TEST(FailureTranslation, AMissingPermissionNamesTheTableAndKeepsTheServersText) {
    const std::string refused = "no permission for SELECT access to TABLE USUARIO\nEffective user is PEDRO";
    EXPECT_EQ(translateFailure(refused),
              QStringLiteral("El usuario no tiene permiso sobre la tabla USUARIO.\n") +
                  QString::fromStdString(refused));
    const std::string procedure = "no permission for EXECUTE access to PROCEDURE P";
    EXPECT_EQ(translateFailure(procedure),
              QStringLiteral("El usuario no tiene los permisos necesarios en la base de datos.\n") +
                  QString::fromStdString(procedure));
}

} // namespace
} // namespace envio
