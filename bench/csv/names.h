/*
 * Three inline functions each build a fresh list by splitting one literal. Surnames and GivenNames
 * split on single spaces; EuropeanNames splits on '|' because its entries contain spaces. Callers
 * index these lists modulo their size, so the lists must not be empty.
 */
#pragma once
// Common Japanese surnames and given names, and European names, to make files of people as
// clerks type them: short files where CP932 and UTF-8 meet, and long realistic ones.
#include <QString>
#include <QStringList>

namespace bench {

// The last entries write common surnames with variant kanji such as 髙, 﨑 and 邉.
inline QStringList Surnames() {
    return QString::fromUtf8(
               "佐藤 鈴木 高橋 田中 伊藤 渡辺 山本 中村 小林 加藤 吉田 山田 佐々木 山口 松本 井上 木村 林 斎藤 清水 "
               "山崎 森 池田 橋本 阿部 石川 山下 中島 石井 小川 前田 岡田 長谷川 藤田 後藤 近藤 村上 遠藤 青木 坂本 "
               "斉藤 福田 太田 西村 藤井 金子 岡本 藤原 中野 三浦 原田 中川 松田 竹内 小野 田村 中山 和田 石田 森田 "
               "上田 原 内田 柴田 酒井 宮崎 横山 高木 安藤 宮本 大野 小島 谷口 今井 工藤 高田 増田 丸山 杉山 村田 "
               "大塚 新井 小山 平野 藤本 河野 上野 野口 武田 松井 千葉 岩崎 菅原 木下 久保 佐野 野村 松尾 市川 菊地 "
               "杉本 古川 大西 島田 水野 桜井 高野 渡部 吉川 山内 西田 飯田 菊池 西川 小松 北村 安田 五十嵐 川口 平田 "
               "関 中田 久保田 服部 東 岩田 土屋 川崎 福島 本田 辻 樋口 秋山 田口 永井 山中 中西 吉村 川上 石原 "
               "大橋 松岡 馬場 浅野 荒木 大久保 野田 小沢 田辺 川村 星野 黒田 堀 尾崎 望月 永田 熊谷 内藤 松村 西山 "
               "大谷 平井 大島 岩本 片山 本間 早川 横田 岡崎 荒井 大石 鎌田 成田 宮田 小田 石橋 篠原 須藤 河合 高山 "
               "吉岡 中尾 萩原 小池 榊原 渡邉 渡邊 齋藤 髙橋 﨑山 蛯原 鷲尾 栁田 曽我部 廣瀬 濱田 澤田 邉見 嶋田 冨田")
        .split(u' ');
}

// Entries mix kanji, hiragana, full-width katakana and, at the end, half-width katakana; a doubled
// space in the literal would add an empty name.
inline QStringList GivenNames() {
    return QString::fromUtf8(
               "莉子 みゆき 玲央 蓮 陽翔 湊 蒼 樹 悠真 大和 陽太 朝陽 結翔 悠人 律 颯真 大翔 碧 新 陽向 "
               "陽葵 凛 詩 結菜 芽依 葵 紬 澪 結愛 さくら 美咲 花子 太郎 一郎 健太 翔太 大輔 拓也 直樹 誠 "
               "愛 優子 恵子 裕子 由美 真由美 智子 陽子 明美 京子 久美子 幸子 和子 洋子 直美 美穂 麻衣 彩 舞 "
               "あかり ひなた ゆい さき まな りん ゆうと はると そうた こうき ひろし たかし みのる しげる "
               "アキラ ケン マリア エミ ジョージ ハナ レオ ノア ユイ ミキ "
               "翼 勇気 隼人 颯太 蒼空 悠斗 大地 海斗 健 匠 亮 拓海 光 輝 航 駿 奏太 慶 賢 聡 "
               "美月 菜々子 千尋 彩花 七海 楓 琴音 心春 杏 栞 咲良 莉央 莉緒 梨花 瑠璃 琉生 玲奈 怜 絢子 綾 "
               "巴 渚 汐里 雫 萌 瑞希 遥 雛 鈴 蘭 椿 柚 桃子 梓 茜 薫 忍 靖 淳 徹 "
               "剛 豊 稔 茂 勉 浩 博 弘 宏 正 昭 隆 孝 崇 敬 清 潔 優 勝 実 "
               "ﾔﾏﾀﾞ ﾀﾛｳ ﾐｷ ﾅｵ ﾚｵ ｱｲ ﾕｲ ﾊﾅｺ ｹﾝﾀ ﾘｺ")
        .split(u' ');
}

// Split on '|', since entries such as "José García" hold a space that must stay inside the name.
inline QStringList EuropeanNames() {
    return QString::fromUtf8(
               "Müller|José García|São Paulo|Renée Dupont|Zoë Brontë|François Lefèvre|Jürgen Groß|Ana Muñoz|"
               "Søren Kierkegård|Łukasz Wójcik|Dvořák|Ça Va|Ángel Núñez|Björn Ålund|Chloé|Noël|Inês|Gonçalves|"
               "Hélène Côté|Ørsted")
        .split(u'|');
}

}  // namespace bench
