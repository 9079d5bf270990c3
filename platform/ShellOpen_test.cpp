/*
 * Checks which paths reach the desktop's opener, without starting a program. A FileOpener takes
 * over the "file" scheme for as long as it lives and records each URL, so a test creates it before
 * the call and then reads the list. QDesktopServices needs the application object that main()
 * makes before running the tests.
 */
#include "platform/ShellOpen.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace wtarvel::platform;

namespace {

// Stands in for the desktop's opener of local files.
class FileOpener : public QObject {
    Q_OBJECT
  public:
    // Qt calls the handler by its name, so open() has to stay a slot with this signature.
    FileOpener() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~FileOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

  public slots:
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

TEST(ShellOpen, HandsAnExistingFileToTheOpenerAsALocalFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Characters a URL would take for its own: the name arrives unchanged.
    const QString path = folder.filePath(QStringLiteral("Articole #1 100% țară?.xlsx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    FileOpener opener;
    openWithAssociatedProgram(path);
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_TRUE(opener.opened[0].isLocalFile());
    EXPECT_EQ(opener.opened[0].toLocalFile(), path);
}

TEST(ShellOpen, AMissingFileOrNoNameReachesNoOpener) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Registered although no call is expected: without it the list would prove nothing.
    FileOpener opener;
    openWithAssociatedProgram(folder.filePath(QStringLiteral("gone.xlsx")));
    openWithAssociatedProgram(QString());
    EXPECT_TRUE(opener.opened.isEmpty());
}

int main(int argc, char* argv[]) {
    ::testing::InitGoogleTest(&argc, argv);
    // Set before the application object, which reads it when constructed; offscreen needs no
    // display, and a platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

#include "ShellOpen_test.moc"
