#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace plenwick {

// 3 rows x 4 columns: row 0 "ABC#", row 1 "DEFG", row 2 "HIJK" (# a block cell). Its words in
// reading order and in clue order: 1 across ABC, 2 across DEFG, 1 down ADH.
inline const char* const kSmallPuzzle = R"({mx:3, my:4, pattern:"ABC DEFGHIJK", cs:0,
  title:"Small", DotV:[], DotH:[],
  words:[{h:true,x:0,y:0,length:3,txt:"first across"},
         {h:true,x:1,y:0,length:4,txt:"second across"},
         {h:false,x:0,y:0,length:3,txt:"first down"}]})";

// Writes `content` to the file `name` in `dir`, failing the test when it cannot; its path.
inline QString WriteTestFile(const QTemporaryDir& dir, const QString& name,
                             const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    EXPECT_EQ(file.write(content), content.size()) << path.toStdString();
    return path;
}

}  // namespace plenwick
