// Entry points of the handheld pages. ASCII only: the pages declare Windows-1254.
function el(id) { return document.getElementById(id); }
function go(url) { window.location.href = url; }
function request(url, done) {
  var x = new XMLHttpRequest();
  x.onreadystatechange = function () { if (x.readyState == 4 && x.status == 200) done(x.responseText); };
  x.open('GET', url, true);
  x.send();
}
function showSnack() {
  var s = el('snackbar');
  if (!s) return;
  s.className = 'show';
  setTimeout(function () { s.className = s.className.replace('show', ''); }, 3000);
}
function checkCookie(mark) { if (mark >= 1) showSnack(); }
function setCookie(name, value, user) {
  document.cookie = name + '=' + encodeURIComponent(value) + '; path=/';
  go('/TABLESELECT?USER=' + user);
}
function ShowQueryExit(ask, target) { if (ask == 1) el('QueryExit').style.display = 'block'; else go(target); }
function HideQueryExit() { el('QueryExit').style.display = 'none'; }
function RequestTableStatuses() {
  request('/GETTABLESTATUSES', function (text) {
    var lines = text.split('\r');
    for (var i = 0; i < lines.length; i++) {
      var f = lines[i].split('\t');
      if (f.length == 2) {
        var x = el('X.' + f[0]);
        if (x) x.innerHTML = decodeURIComponent(f[1]);
      } else if (f.length == 3) {
        var t = el('T.' + f[0]);
        if (t) t.className = parseInt(f[1], 10) > 0 ? 'table hilight' : 'table';
        var p = el('P.' + f[0]);
        if (p) p.innerHTML = f[2];
      }
    }
  });
}
function AlertBasketChanged(changed, toast, text) {
  if (toast == 1) { var s = el('snackbar'); if (s) { s.innerHTML = text; showSnack(); } }
  if (changed == 1) { var b = el('nav-2'); if (b) b.style.backgroundImage = "url('TvtRes-Basket-Changed.png')"; }
}
function OpenBasket(user, table) { go('/OPENBASKET?USER=' + user + '&TABLE=' + table); }
function PrintFiche(changed, table) {
  if (changed == 1) { el('InfoUnsaved').style.display = 'block'; return; }
  request('/PRINTFICHE?TABLE=' + table, function (text) { if (text == 'OK') showSnack(); });
}
function CloseInfoUnsaved() { el('InfoUnsaved').style.display = 'none'; }
function OpenItemPage(item, user, table) { go('/OPENITEM?USER=' + user + '&TABLE=' + table + '&ITEM=' + item); }
function SetQuantity(op) {
  var f = el('ItemQuantityField');
  var v = parseInt(f.value, 10) || 1;
  v = op == 'INC' ? v + 1 : v - 1;
  f.value = Math.max(1, Math.min(10, v));
}
function SelectPortion(n) {
  for (var i = 0; i < 4; i++) { var b = el('PB.' + i); if (b) b.className = i == n ? 'portion selected' : 'portion'; }
}
function SelectProperty(i) {
  var b = el('PRP.' + i);
  b.className = b.className.indexOf('selected') >= 0 ? 'property' : 'property selected';
}
function ReturnToItems(action, table, user) {
  if (action == 0) { go('/ORDEREDIT?USER=' + user + '&TABLE=' + table); return; }
  // The server matches the portion by its button's value, not its place.
  var prt = 0;
  for (var i = 0; i < 4; i++) {
    var b = el('PB.' + i);
    if (b && b.className.indexOf('selected') >= 0) prt = b.getAttribute('data-v');
  }
  var prp = '';
  for (var j = 0; el('PRP.' + j); j++) prp += el('PRP.' + j).className.indexOf('selected') >= 0 ? '1' : '0';
  // A measured amount (the wide field) is one piece of that amount; otherwise the field counts pieces.
  var f = el('ItemQuantityField');
  var measured = f.className.indexOf('itemquantityfield2') >= 0;
  var cnt = measured ? 1 : f.value, qty = measured ? f.value : 1;
  go('/APPENDITEM?USER=' + user + '&TABLE=' + table + '&ITM=' + el('ItemCodeBuffer').innerHTML + '&CNT=' + cnt +
     '&QTY=' + qty + '&PRT=' + encodeURIComponent(prt) + '&PRP=' + prp + '&');
}
function ShowQueryExecute() { el('QueryExecute').style.display = 'block'; }
function HideQueryExecute() { el('QueryExecute').style.display = 'none'; }
function ExecuteOrder(user, table) { go('/EXECUTEORDER?USER=' + user + '&TABLE=' + table); }
function SelectBasketNode(node) {
  var rows = document.getElementsByClassName('tnode');
  for (var i = 0; i < rows.length; i++) rows[i].className = rows[i].className.replace(' selected', '');
  var bars = document.querySelectorAll("[id^='BTN-']");
  for (var k = 0; k < bars.length; k++) bars[k].style.display = 'none';
  el('BN-' + node).className += ' selected';
  el('BTN-' + node).style.display = 'block';
}
function BasketOperation(code, table, node) {
  var op = code == 0 ? 'DEC' : code == 1 ? 'INC' : 'DEL';
  request('/BASKETOPERATION?OP=' + op + '&TABLE=' + table + '&NODE=' + node, function (text) {
    // word, node, count, row total, basket total
    var f = text.split('\t');
    if (f.length < 5) return;
    if (f[0] == 'NOD-DELETED') { var r = el('BN-' + node); if (r) r.style.display = 'none'; }
    if (f[0] == 'QTY-UPDATED') {
      if (el('QTY-' + node)) el('QTY-' + node).innerHTML = f[2];
      if (el('LTT-' + node)) el('LTT-' + node).innerHTML = f[3];
    }
    if (el('FooterTotal')) el('FooterTotal').innerHTML = f[4];
  });
}
