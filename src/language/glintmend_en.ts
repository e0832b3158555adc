<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>Messages</name>
    <message>
        <source>拡張子 .%1 の画像形式は処理できません</source>
        <translation>Cannot handle pictures with the extension .%1</translation>
    </message>
    <message>
        <source>ビットマップイメージが不正です</source>
        <translation>The bitmap image is not valid</translation>
    </message>
    <message>
        <source>アイコン イメージが不正です</source>
        <translation>The icon image is not valid</translation>
    </message>
    <message>
        <source>メタファイルが不正です</source>
        <translation>The metafile is not valid</translation>
    </message>
    <message>
        <source>ファイル %1 は開けません。 %2 </source>
        <translation>Cannot open file %1. %2</translation>
    </message>
    <message>
        <source>ファイル &quot;%1&quot; を作成できません。%2</source>
        <translation>Cannot create file &quot;%1&quot;. %2</translation>
    </message>
    <message>
        <source>ストリームからの読み込みエラー</source>
        <translation>Stream read error</translation>
    </message>
    <message>
        <source>ストリームへの書き込みエラー</source>
        <translation>Stream write error</translation>
    </message>
    <message>
        <source>JPEG エラー #%1</source>
        <translation>JPEG error #%1</translation>
    </message>
    <message>
        <source>%1 を %2 に代入することはできません</source>
        <translation>Cannot assign a %1 to a %2</translation>
    </message>
    <message>
        <source>システムエラー。コード：%1.<byte value="xd"/>
%2</source>
        <translation>System error. Code: %1.<byte value="xd"/>
%2</translation>
    </message>
    <message>
        <source>行を挿入できません</source>
        <translation>Cannot insert a line</translation>
    </message>
    <message>
        <source>JPEG ファイルではありません</source>
        <translation>Not a JPEG file</translation>
    </message>
    <message>
        <source>JPEG ファイルが途中で切れています</source>
        <translation>The JPEG file is cut short</translation>
    </message>
    <message>
        <source>JPEG データが壊れています</source>
        <translation>The JPEG data is damaged</translation>
    </message>
    <message>
        <source>JPEG のスキャンが足りません</source>
        <translation>The JPEG file lacks scans</translation>
    </message>
    <message>
        <source>CMYK/YCCK の JPEG は無劣化で修正できません</source>
        <translation>A CMYK or YCCK JPEG cannot be repaired losslessly</translation>
    </message>
    <message>
        <source>成分が %1 個の JPEG は無劣化で修正できません</source>
        <translation>A JPEG with %1 components cannot be repaired losslessly</translation>
    </message>
    <message>
        <source>サンプリング比が整数でない JPEG は無劣化で修正できません</source>
        <translation>A JPEG whose sampling ratios are not whole numbers cannot be repaired losslessly</translation>
    </message>
</context>
<context>
    <name>TOpenPictureDialog</name>
    <message>
        <source>すべて</source>
        <translation>All pictures</translation>
    </message>
    <message>
        <source>JPEG イメージファイル</source>
        <translation>JPEG image file</translation>
    </message>
    <message>
        <source>ビットマップ</source>
        <translation>Bitmap</translation>
    </message>
    <message>
        <source>アイコン</source>
        <translation>Icon</translation>
    </message>
    <message>
        <source>エンハンス メタファイル</source>
        <translation>Enhanced metafile</translation>
    </message>
    <message>
        <source>メタファイル</source>
        <translation>Metafile</translation>
    </message>
</context>
<context>
    <name>glintmend::TBackgroundWork</name>
    <message>
        <source>中止</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>glintmend::TFormMain</name>
    <message>
        <source>保存形式</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>変換（保存有）</source>
        <translation>Convert &amp;&amp; save</translation>
    </message>
    <message>
        <source>画像消去</source>
        <translation>Clear images</translation>
    </message>
    <message>
        <source>開く</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>修正範囲</source>
        <translation>Repair size</translation>
    </message>
    <message>
        <source>全て変換</source>
        <translation>Convert all</translation>
    </message>
    <message>
        <source>100:最高品質</source>
        <translation>100: best quality</translation>
    </message>
    <message>
        <source>変換（保存無）</source>
        <translation>Convert only</translation>
    </message>
    <message>
        <source>変換のみ（確認用）</source>
        <translation>Convert without saving, to check the result</translation>
    </message>
    <message>
        <source>無劣化</source>
        <translation>Lossless</translation>
    </message>
    <message>
        <source>JPEG は元のデータを保ち、修正範囲にかかるブロックだけを書き換えます</source>
        <translation>JPEG files keep their original data: only the blocks under the repair are rewritten</translation>
    </message>
    <message>
        <source>ここを修正箇所に追加</source>
        <translation>Add this spot</translation>
    </message>
    <message>
        <source>修正箇所ファイルを開く…</source>
        <translation>Open spot file…</translation>
    </message>
    <message>
        <source>修正箇所を検出</source>
        <translation>Find spots</translation>
    </message>
</context>
<context>
    <name>glintmend::TSpotListPanel</name>
    <message>
        <source>修正箇所を検出</source>
        <translation>Find spots</translation>
    </message>
    <message>
        <source>開く…</source>
        <translation>Open…</translation>
    </message>
    <message>
        <source>保存…</source>
        <translation>Save…</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Remove</translation>
    </message>
    <message numerus="yes">
        <source>%n 箇所を修正</source>
        <translation>
            <numerusform>Repairs %n spot</numerusform>
            <numerusform>Repairs %n spots</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 / %2 枚、スコア %3</source>
        <translation>%1 of %2 photos, score %3</translation>
    </message>
    <message>
        <source>修正箇所ファイルを読み込めません。</source>
        <translation>The spot file cannot be read.</translation>
    </message>
    <message>
        <source>修正箇所ファイル (*.txt)</source>
        <translation>Spot files (*.txt)</translation>
    </message>
    <message>
        <source>すべてのファイル (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>修正箇所ファイルを開く</source>
        <translation>Open spot file</translation>
    </message>
    <message>
        <source>修正箇所ファイルを保存</source>
        <translation>Save spot file</translation>
    </message>
</context>
<context>
    <name>glintmend::TWindowBatch</name>
    <message>
        <source>変換中 %1 / %2</source>
        <translation>Converting %1 / %2</translation>
    </message>
</context>
<context>
    <name>glintmend::TWindowDetection</name>
    <message>
        <source>検出中 %1 / %2</source>
        <translation>Finding spots %1 / %2</translation>
    </message>
    <message>
        <source>修正箇所の検出には同じサイズの写真が %1 枚以上必要です。ファイル一覧に写真を追加してください。</source>
        <translation>Finding spots needs at least %1 photos of one size. Add photos to the file list.</translation>
    </message>
    <message>
        <source>修正箇所は見つかりませんでした。</source>
        <translation>No spots were found.</translation>
    </message>
    <message>
        <source>読み込めなかったファイル:</source>
        <translation>These files could not be read:</translation>
    </message>
</context>
</TS>
