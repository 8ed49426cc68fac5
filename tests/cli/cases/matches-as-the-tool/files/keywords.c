if (x)
{
}
if  (x)
{
}
for  (i = 0; i < n; i++)
{
}
